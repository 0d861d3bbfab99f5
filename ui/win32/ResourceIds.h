#pragma once

// The numbers of the program's resources, shared by the resource script and the code.
// Only preprocessor definitions: the resource compiler reads this file too.

#define ZORT_ICON_PROGRAM 1

#define ZORT_IMAGE_FILL_FORM 201
#define ZORT_IMAGE_CHOICE_FILE 202
#define ZORT_IMAGE_VERIFICATION 203
#define ZORT_IMAGE_QUIT 204
#define ZORT_IMAGE_CHECK_ALL 205
#define ZORT_IMAGE_UNCHECK_ALL 206
#define ZORT_IMAGE_INVERT_CHECK 207
#define ZORT_IMAGE_CLEAN_LIST 208
#define ZORT_IMAGE_HELP 209
