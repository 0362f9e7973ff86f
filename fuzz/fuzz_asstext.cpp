// Texts typed into the table, as they go into an ASS event and come back.
// The escaped text stays on one line and holds no brace that libass would
// read as an override block; read back by the program's own reader and by
// the importer, it is the typed text, control characters gone and every
// line break a "\n".
#include "assimport.h"
#include "asstext.h"
#include "fuzzsupport.h"
#include "plaintext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString typed = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const QString escaped = AssText::escaped(typed);
    fuzzsupport::check(!escaped.contains(QLatin1Char('\n')) && !escaped.contains(QLatin1Char('\r')),
                       "a line break left in an event", escaped);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            fuzzsupport::check(i > 0 && escaped.at(i - 1) == QLatin1Char('\\'), "an unescaped brace", escaped);
    }

    QString expected = withoutControls(typed);
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    fuzzsupport::check(AssText::unescaped(escaped, true) == expected, "the program's reader changed the text", typed);

    const QByteArray document = "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                "Dialogue: 0,0:00:00.00,0:00:01.00,ok,,0,0,0,,"
        + escaped.toUtf8() + "\n";
    try {
        const SubtitleRows rows = AssImport::parse(document, QStringLiteral("fuzz.ass"));
        // An empty or blank-free text may be left out as an event with no text.
        if (!rows.isEmpty())
            fuzzsupport::check(rows.at(0).text == expected, "the importer changed the text", typed);
    } catch (const std::exception &) {
        // Invalid UTF-8 in the input is refused as a whole document.
    }
    return 0;
}
