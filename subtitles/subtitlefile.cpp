/*
 * Picks the code that reads or writes a subtitle file by the suffix of its path, from two tables,
 * one for reading and one for writing. Lookups, suffix lists and error messages all draw on these
 * tables, so they cannot disagree about what is supported. An import goes from path to bytes to
 * the rows of the chosen reader, and the reversed rows are then found in one place for whichever
 * format it was. An export hands rows and style to the chosen writer and returns its lines about
 * rows left out. An unknown suffix throws before anything is read or written.
 */
#include "subtitlefile.h"

#include "assimport.h"
#include "documenttext.h"
#include "subrip.h"
#include "subtitleserror.h"
#include "webvtt.h"

#include <QFileInfo>

namespace {

// The kinds read, by suffix; a format of several suffixes is named once.
struct Reader {
    const char *suffix;
    const char *format;
    SubtitleImport (*read)(const QByteArray &bytes, const QString &name);
};
// Row order matters: it is the order of the suffix list and of the formats in the import error.
// Rows sharing a format name are merged in that message.
const Reader readers[] = {
    {"srt", "SubRip", SubRip::read},
    {"ass", "ASS/SSA", AssImport::read},
    {"ssa", "ASS/SSA", AssImport::read},
    {"vtt", "WebVTT", WebVtt::read},
};

// The kinds written, by suffix. `leftOut` gets a line per row left out.
struct Writer {
    const char *suffix;
    const char *format;
    void (*write)(const QString &path, const SubtitleRows &rows, const SubtitleStyle &style, QStringList *leftOut);
};

void writeSubRip(const QString &path, const SubtitleRows &rows, const SubtitleStyle &, QStringList *leftOut)
{
    SubRip::writefile(path, rows, leftOut);
}

void writeAss(const QString &path, const SubtitleRows &rows, const SubtitleStyle &style, QStringList *leftOut)
{
    // The document is built in full before writefile is called, so a throw while building it
    // leaves the target file untouched.
    DocumentText::writefile(path, AssDocument::styleddocument(style, rows, leftOut).toUtf8());
}

void writeWebVtt(const QString &path, const SubtitleRows &rows, const SubtitleStyle &, QStringList *leftOut)
{
    WebVtt::writefile(path, rows, leftOut);
}

// There is no "ssa" row, so an .ssa file can be imported but not written back under that suffix.
const Writer writers[] = {
    {"srt", "SubRip", writeSubRip},
    {"ass", "ASS", writeAss},
    {"vtt", "WebVTT", writeWebVtt},
};

QString suffixOf(const QString &path)
{
    // Only the part after the last dot counts and the disk is not consulted: "talk.zh.SRT" gives
    // "srt", and a name without a dot gives an empty suffix that matches no table row.
    return QFileInfo(path).suffix().toLower();
}

const Reader *readerFor(const QString &path)
{
    const QString suffix = suffixOf(path);
    for (const Reader &reader : readers)
        if (suffix == QLatin1String(reader.suffix))
            return &reader;
    // Null means the kind is not supported, and callers must test for it. A non-null result points
    // into the constant table and stays valid.
    return nullptr;
}

const Writer *writerFor(const QString &path)
{
    const QString suffix = suffixOf(path);
    for (const Writer &writer : writers)
        if (suffix == QLatin1String(writer.suffix))
            return &writer;
    return nullptr;
}

// "SubRip (.srt) and ASS/SSA (.ass, .ssa)", the formats in the table's order.
template <typename Kind, size_t N>
QString formatsOf(const Kind (&kinds)[N], const QString &lastSeparator)
{
    // Parallel lists: suffixes[i] belongs to formats[i], so both must grow together.
    QStringList formats;
    QList<QStringList> suffixes;
    for (const Kind &kind : kinds) {
        const QString format = QString::fromLatin1(kind.format);
        int at = formats.indexOf(format);
        // The first row of a format opens a new entry, later ones join it: "ass" adds "ASS/SSA" at
        // index 1, then "ssa" finds index 1 and is appended there.
        if (at < 0) {
            formats << format;
            suffixes << QStringList();
            at = formats.size() - 1;
        }
        suffixes[at] << QString::fromLatin1(kind.suffix);
    }
    QStringList named;
    for (int i = 0; i < formats.size(); ++i)
        named << QStringLiteral("%1 (%2)").arg(formats.at(i), joinedSuffixes(suffixes.at(i), QStringLiteral(", "),
                                                                              QStringLiteral(", ")));
    // With fewer than two formats there is nothing to join, and last() below needs a list that is
    // not empty.
    if (named.size() < 2)
        return named.join(QString());
    return QStringList(named.mid(0, named.size() - 1)).join(QStringLiteral(", ")) + lastSeparator + named.last();
}

[[noreturn]] void refuseKind(const QString &name)
{
    // Both values go into one arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    throw SubtitlesError(QStringLiteral("cannot import %1: only %2 subtitle files are read")
                             .arg(name, formatsOf(readers, QStringLiteral(" and "))));
}

} // namespace

QStringList readableSubtitleSuffixes()
{
    QStringList suffixes;
    for (const Reader &reader : readers)
        suffixes << QString::fromLatin1(reader.suffix);
    return suffixes;
}

QStringList writableSubtitleSuffixes()
{
    QStringList suffixes;
    for (const Writer &writer : writers)
        suffixes << QString::fromLatin1(writer.suffix);
    return suffixes;
}

bool isReadableSubtitle(const QString &path)
{
    return readerFor(path) != nullptr;
}

bool isWritableSubtitle(const QString &path)
{
    return writerFor(path) != nullptr;
}

QString writtenKindName(const QString &path)
{
    const Writer *writer = writerFor(path);
    return writer ? QString::fromLatin1(writer->format) : QString();
}

QString joinedSuffixes(const QStringList &suffixes, const QString &separator, const QString &lastSeparator)
{
    QString text;
    for (int i = 0; i < suffixes.size(); ++i) {
        // For three suffixes, i = 1 puts in `separator` and i = 2 `lastSeparator`; for two, only
        // `lastSeparator` is used; a single one gets neither.
        if (i > 0)
            text += i + 1 == suffixes.size() ? lastSeparator : separator;
        text += QLatin1Char('.') + suffixes.at(i);
    }
    return text;
}

SubtitleImport importSubtitleBytes(const QByteArray &bytes, const QString &name)
{
    const Reader *reader = readerFor(name);
    if (!reader)
        refuseKind(name);
    SubtitleImport result = reader->read(bytes, name);
    // Done here rather than in each reader, so the indexes refer to the final rows whatever the
    // format.
    result.reversedRows = reversedRows(result.rows);
    return result;
}

SubtitleImport importSubtitleFile(const QString &path)
{
    // The suffix first: a file of another kind is not even opened.
    if (!readerFor(path))
        refuseKind(path);
    // The whole path serves as the name, so the suffix picks the same reader again and the
    // reader's messages carry the path.
    return importSubtitleBytes(DocumentText::readfile(path), path);
}

SubtitleRows readSubtitleFile(const QString &path)
{
    return importSubtitleFile(path).rows;
}

QStringList writeSubtitleFile(const QString &path, const SubtitleRows &rows, const SubtitleStyle &style)
{
    const Writer *writer = writerFor(path);
    if (!writer)
        throw SubtitlesError(QStringLiteral("cannot write %1: subtitles are written as %2")
                                 .arg(path, formatsOf(writers, QStringLiteral(" or "))));
    QStringList leftOut;
    // If the writer throws, the lines gathered in leftOut are lost with it; a caller gets them
    // only for a completed write.
    writer->write(path, rows, style, &leftOut);
    return leftOut;
}
