#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zort::cli {

// What the command line asks for, read without side effects.
struct CommandLine
{
    enum class Action { Check, Dump, Help, Version, UsageError };

    Action action = Action::UsageError;
    std::filesystem::path reportFile; // --report FILE; empty: the report goes to standard output
    bool json = false; // --json: one JSON object instead of the report's text
    std::vector<std::filesystem::path> paths; // workbooks and folders, in the order given
    std::filesystem::path dumpFile; // --dump FILE
    std::string error; // why the command line is wrong (UsageError), in Russian, UTF-8
    std::string helpText; // the full --help text (Help), UTF-8
};

// arguments: the whole command line, the program's name first, each word as platform::pathText
// gives a name (the system's own bytes here). Options: -h/--help/-?, -v/--version, --report
// FILE, --json, --dump FILE ("--name=value" as well); "--" ends them.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// The paragraphs of text broken into lines of at most 79 characters for a terminal, each line
// after indent; a word longer than that (a long path) stands on a line of its own.
std::string wrapped(const std::string &text, const std::string &indent = std::string());

} // namespace zort::cli
