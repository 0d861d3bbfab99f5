#include "WorkbookSource.h"

namespace zort {

QString FieldValue::toText() const
{
    if (!m_null)
        return m_text;
    if (m_workbook.isEmpty())
        throw DataSourceError(QStringLiteral("Пустое значение нельзя преобразовать в текст"));
    throw DataSourceError(QStringLiteral("В книге \"%1\" у поля \"%2\" нет значения: пустое "
                                         "значение нельзя преобразовать в текст")
                                  .arg(m_workbook, m_column));
}

} // namespace zort
