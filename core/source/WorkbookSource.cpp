/*
 * Gives a field's text; a null throws a message meant for the user.
 */
#include "WorkbookSource.h"

namespace zort {

std::string FieldValue::toText() const
{
    if (!m_null)
        return m_text;
    // A null made without a known workbook gets a message that names no place.
    if (m_workbook.empty())
        throw DataSourceError("Пустое значение нельзя преобразовать в текст");
    throw DataSourceError("В книге \"" + m_workbook + "\" у поля \"" + m_column
                          + "\" нет значения: пустое значение нельзя преобразовать в текст");
}

} // namespace zort
