// Replace lists from anywhere, in any encoding: ReplaceList::parse either
// refuses the bytes with SubtitlesError or gives rules, at most one a line,
// that run over any text, refusing only one they would grow past the limit;
// a text that no rule matches comes back as it was, with no replacement
// counted.
#include "fuzzsupport.h"
#include "replacelist.h"
#include "subtitleserror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    ReplaceList list;
    try {
        list = ReplaceList::parse(bytes, QStringLiteral("fuzz.txt"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    fuzzsupport::check(list.size() <= bytes.count('\n') + bytes.count('\r') + 1, "more rules than lines");
    // The rules over texts of their own kind, and over the list itself.
    for (QString text : {QStringLiteral("京动的软件很好用，\n第二行 ABC abc 123"), QString::fromUtf8(bytes), QString()}) {
        const QString before = text;
        int replaced = 0;
        try {
            replaced = list.apply(text);
        } catch (const SubtitlesError &error) {
            fuzzsupport::check(QString::fromUtf8(error.what()).contains(QLatin1String("would make a text longer than")),
                               "a rule failed for another reason", QString::fromUtf8(error.what()));
            continue;
        }
        fuzzsupport::check(replaced >= 0, "a negative count of replacements");
        fuzzsupport::check(replaced > 0 || text == before, "a text changed without a replacement counted", before);
    }
    const ReplaceList none = ReplaceList::parse("# nothing\n", QStringLiteral("none.txt"));
    QString untouched = QString::fromUtf8(bytes);
    fuzzsupport::check(none.apply(untouched) == 0 && untouched == QString::fromUtf8(bytes), "an empty list changed a text");
    return 0;
}
