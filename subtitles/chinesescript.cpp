#include "chinesescript.h"

#include "subtitleserror.h"

#include <SimpleConverter.hpp>

#include <QFileInfo>
#include <exception>

namespace {

struct Conversion {
    const char *name;
    const char *label;
};

const Conversion conversions[] = {
    {"s2t", "简体 → 繁体"},
    {"t2s", "繁体 → 简体"},
    {"s2tw", "简体 → 台湾正体"},
    {"tw2s", "台湾正体 → 简体"},
    {"s2hk", "简体 → 香港繁体"},
    {"hk2s", "香港繁体 → 简体"},
    {"s2twp", "简体 → 台湾正体（转换台湾用语）"},
    {"tw2sp", "台湾正体 → 简体（转换大陆用语）"},
};

} // namespace

QStringList ScriptConverter::names()
{
    QStringList all;
    for (const Conversion &conversion : conversions)
        all << QString::fromLatin1(conversion.name);
    return all;
}

QString ScriptConverter::label(const QString &name)
{
    for (const Conversion &conversion : conversions)
        if (name == QLatin1String(conversion.name))
            return QString::fromUtf8(conversion.label);
    return name;
}

ScriptConverter::ScriptConverter(const QString &name)
    : ScriptConverter(name, name + QStringLiteral(".json"), true)
{
}

ScriptConverter ScriptConverter::fromconfig(const QString &path)
{
    return ScriptConverter(QFileInfo(path).completeBaseName(), path, false);
}

ScriptConverter::ScriptConverter(const QString &name, const QString &config, bool ofOpenCC)
    : m_name(name)
{
    if (ofOpenCC && !names().contains(name))
        throw SubtitlesError(QStringLiteral("unknown conversion \"%1\": choose one of %2")
                                 .arg(name, names().join(QStringLiteral(", "))));
    // OpenCC looks for a bare name in its own data folder, and for the
    // dictionaries beside the configuration or there.
    try {
        m_converter = std::make_shared<const opencc::SimpleConverter>(config.toStdString());
    } catch (const std::exception &error) {
        throw SubtitlesError(QStringLiteral("the OpenCC conversion %1 cannot be loaded: %2 (Debian's libopencc1.1 and "
                                            "libopencc-data hold its files)")
                                 .arg(name, QString::fromUtf8(error.what()).trimmed()));
    }
}

QString ScriptConverter::convert(const QString &text) const
{
    if (text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(m_converter->Convert(utf8.constData(), size_t(utf8.size())));
}

int ScriptConverter::convert(SubtitleRows &rows) const
{
    int changed = 0;
    for (SubtitleRow &row : rows) {
        QString converted = convert(row.text);
        if (converted != row.text) {
            row.text = std::move(converted);
            ++changed;
        }
    }
    return changed;
}
