/*
 * Shows one line of text in a progress bar's format and keeps the full text in its tooltip, which
 * later calls compare to learn what is on show. Notices are also kept in two members so that a
 * note can be joined to them; status lines leave those members alone. Every new text ends the
 * current offer first, so setoffer stores its function only after setnotice has run.
 */
#include "noticebar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QProgressBar>
#include <algorithm>

namespace {

const char *const kDefaultFormat = "%p%";
constexpr int kNoticeLength = 60;

// QProgressBar substitutes %p, %v and %m anywhere in its format; a zero-width
// space after each % keeps a message's own percent signs literal.
QString literalForFormat(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('%'), QStringLiteral("%\u200B"));
    return out;
}

// One line that fits the bar beside its percentage: a longer text would
// wrap and be clipped.
QString shortened(const QString &text, const QProgressBar *bar)
{
    QString line = text.simplified();
    // A text of 61 characters becomes 59 and an ellipsis; one of 60 stays whole.
    if (line.size() > kNoticeLength)
        line = line.left(kNoticeLength - 1) + QChar(0x2026);
    const QFontMetrics metrics = bar->fontMetrics();
    // Measured with the widest percentage, so the text still fits as the number grows.
    const int room = bar->width() - metrics.horizontalAdvance(QStringLiteral("100%  ")) - metrics.height();
    return metrics.elidedText(line, Qt::ElideRight, std::max(room, 0));
}

// Tells of a left click on the bar.
class BarClicks : public QObject {
public:
    explicit BarClicks(std::function<void()> clicked)
        : m_clicked(std::move(clicked))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_clicked();
        return false;
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

NoticeBar::NoticeBar(QProgressBar *bar)
    : m_bar(bar)
{
    m_clicks = std::make_unique<BarClicks>([this] {
        if (m_offer) {
            // Run from a copy: an offer that calls setnotice empties m_offer, which would destroy
            // the function while it runs.
            const std::function<void()> offer = m_offer; // it may end the offer
            offer();
        }
    });
    m_bar->installEventFilter(m_clicks.get());
}

// Defined here because deleting m_clicks needs the complete QObject, which the header only
// declares.
NoticeBar::~NoticeBar() = default;

void NoticeBar::setoffer(const QString &text, const QString &detail, std::function<void()> offer)
{
    setnotice(text, detail);
    m_offer = std::move(offer);
    m_bar->setCursor(Qt::PointingHandCursor);
}

void NoticeBar::endoffer()
{
    if (!m_offer)
        return;
    m_offer = nullptr;
    m_bar->unsetCursor();
}

void NoticeBar::setnotice(const QString &text, const QString &detail)
{
    endoffer();
    // Shortened before the zero-width spaces go in, so they neither count towards the length nor
    // get cut from their percent sign.
    m_bar->setFormat(QStringLiteral("%p%  ") + literalForFormat(shortened(text, m_bar)));
    m_bar->setToolTip(detail);
    m_noticeText = text;
    m_noticeDetail = detail;
}

void NoticeBar::clearnotice()
{
    endoffer();
    m_bar->setFormat(QString::fromLatin1(kDefaultFormat));
    m_bar->setToolTip(QString());
    m_noticeText.clear();
    m_noticeDetail.clear();
}

void NoticeBar::addnote(const QString &note)
{
    if (note.isEmpty())
        return;
    // A status line changes the tooltip but not m_noticeText, so the comparison keeps a note from
    // joining a notice no longer shown. Notice "A" with note "B" gives "A；B" on the bar and two
    // lines in the tooltip.
    if (!m_noticeText.isEmpty() && m_bar->toolTip() == m_noticeDetail)
        setnotice(m_noticeText + QStringLiteral("；") + note, m_noticeDetail + QLatin1Char('\n') + note);
    else
        setnotice(note, note);
}

bool NoticeBar::showing(const QString &prefix) const
{
    return m_bar->toolTip().startsWith(prefix);
}

void NoticeBar::showstatus(const QString &text)
{
    m_statusShown = text;
    if (text.isEmpty())
        clearnotice();
    else
        setstatusline(text); // whole: it is short, and the figures matter
}

void NoticeBar::endstatus()
{
    // A notice set since the status line has another tooltip, and so outlives the job.
    if (!m_statusShown.isEmpty() && m_bar->toolTip() == m_statusShown)
        clearnotice();
    m_statusShown.clear();
}

void NoticeBar::setstatusline(const QString &text)
{
    endoffer();
    m_bar->setFormat(QStringLiteral("%p%  ") + literalForFormat(text));
    m_bar->setToolTip(text);
}
