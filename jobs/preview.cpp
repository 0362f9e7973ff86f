/*
 * Turns subtitle rows and a style into the picture of one video frame. previewseconds picks the
 * moment and previewdocument builds the text; both go into a PreviewRequest, from which
 * renderpreview writes the document, runs ffmpeg and reads the PNG back. The steps meet only in
 * that request, so renderpreview needs no access to the rows.
 */
#include "preview.h"

#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

double previewseconds(const SubtitleRows &rows, int current)
{
    if (rows.isEmpty())
        return 0;
    // With three rows, a current of -1 or 3 falls back to row 0.
    const SubtitleRow &row = rows.at(current >= 0 && current < rows.size() ? current : 0);
    const qint64 start = AssDocument::timemillis(row.start_time);
    const qint64 end = AssDocument::timemillis(row.end_time);
    // Dividing by 2000 halves the sum and turns milliseconds into seconds: 1000 and 2500 give
    // 1.75. The sum is made a double first, so an odd one keeps its half millisecond.
    return double(start + end) / 2000.0;
}

QString previewdocument(const SubtitleStyle &style, const SubtitleRows &rows)
{
    return AssDocument::burnindocument(style, rows);
}

QByteArray renderpreview(Transcoder &transcoder, const PreviewRequest &request, const std::stop_token &stop)
{
    // Used in the error messages only; ffmpeg's run is given the unrounded request.seconds.
    const QString moment = QString::number(request.seconds, 'f', 3);
    if (!QFileInfo(request.video).isFile())
        throw PreviewError(QStringLiteral("the video \"%1\" does not exist").arg(request.video));

    // A folder of its own for every preview: ffmpeg reads the document by its
    // bare name, and a burn-in's f-final.ass in the working folders must
    // never be touched. QTemporaryDir makes it readable by us only.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvendel-preview-XXXXXX"));
    if (!folder.isValid())
        throw PreviewError(QStringLiteral("cannot make a temporary folder in %1: %2")
                               .arg(QDir::tempPath(), folder.errorString()));
    const QString document = folder.filePath(QStringLiteral("f-final.ass"));
    QString text = request.document;
#ifdef Q_OS_WIN
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); // as the burn-in writes it
#endif
    try {
        // A failed write is rethrown as PreviewError, so the caller meets the same type as for the
        // other failures here.
        WholeFile::write(document, text.toUtf8());
    } catch (const FileWriteError &error) {
        throw PreviewError(QString::fromUtf8(error.what()));
    }

    const QString png = folder.filePath(QStringLiteral("frame.png"));
    // The folder passed here is the one holding f-final.ass, which lets the document be found by
    // its bare name.
    const ChildStatus status = transcoder.renderframe(request.video, request.seconds, folder.path(), png, stop);
    if (!status.succeeded())
        throw PreviewError(QStringLiteral("%1 could not draw the frame at %2 s of \"%3\": %4")
                               .arg(transcoder.program(), moment, request.video, status.message));

    QFile frame(png);
    // A successful exit does not prove that a frame was written, so the file itself is checked
    // too.
    if (!frame.open(QIODevice::ReadOnly))
        throw PreviewError(QStringLiteral("%1 drew no frame at %2 s of \"%3\": the video may end before that")
                               .arg(transcoder.program(), moment, request.video));
    // The bytes must be in memory before returning, because the folder's destructor deletes the
    // PNG.
    const QByteArray picture = frame.readAll();
    if (picture.isEmpty())
        throw PreviewError(QStringLiteral("%1 wrote an empty frame at %2 s of \"%3\"")
                               .arg(transcoder.program(), moment, request.video));
    return picture;
}
