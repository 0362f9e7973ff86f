#include "plaintext.h"

namespace {

bool isRemovedControl(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\r')
        return false;
    return u < 0x20 || u == 0x7F;
}

} // namespace

bool hasControls(const QString &text)
{
    for (const QChar c : text)
        if (isRemovedControl(c))
            return true;
    return false;
}

QString withoutControls(const QString &text)
{
    if (!hasControls(text))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (!isRemovedControl(c))
            clean.append(c);
    return clean;
}
