/*
 * Converts Chinese text from one script or regional form to another through OpenCC. A
 * ScriptConverter loads one converter when it is built and keeps the configuration string beside
 * it, so that worker threads can load converters of their own later. Single texts go straight to
 * the loaded converter. Rows are gathered into a list, and a long list is cut into slices that
 * threads convert in place, with the loaded converter redoing any slice whose thread failed.
 */
#include "chinesescript.h"

#include "subtitleserror.h"

#include <SimpleConverter.hpp>

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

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
    // A name outside the table, such as that of a converter built by fromconfig, is its own label.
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
    , m_config(config.toStdString())
{
    // Only the bundled conversions are checked against the table; fromconfig passes a file's base
    // name, which may be anything.
    if (ofOpenCC && !names().contains(name))
        throw SubtitlesError(QStringLiteral("unknown conversion \"%1\": choose one of %2")
                                 .arg(name, names().join(QStringLiteral(", "))));
    // OpenCC looks for a bare name in its own data folder, and for the
    // dictionaries beside the configuration or there.
    try {
        m_converter = std::make_shared<const opencc::SimpleConverter>(m_config);
    } catch (const std::exception &error) {
        throw SubtitlesError(QStringLiteral("the OpenCC conversion %1 cannot be loaded: %2 (Debian's libopencc1.1 and "
                                            "libopencc-data hold its files)")
                                 .arg(name, QString::fromUtf8(error.what()).trimmed()));
    }
}

namespace {

QString converted(const opencc::SimpleConverter &converter, const QString &text)
{
    if (text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(converter.Convert(utf8.constData(), size_t(utf8.size())));
}

// Texts below this many are not worth a thread.
constexpr size_t textsPerThread = 4096;

} // namespace

QString ScriptConverter::convert(const QString &text) const
{
    return converted(*m_converter, text);
}

QStringList ScriptConverter::convert(const QStringList &texts) const
{
    std::vector<QString> out(texts.cbegin(), texts.cend());
    const size_t count = out.size();
    // Rounding down gives every thread at least 4096 texts: 8191 texts stay on this thread, while
    // 10000 texts on eight cores get two threads with slices of 5000. hardware_concurrency() may
    // return 0 when the count is unknown, hence the lower bound of 1.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count / textsPerThread);
    if (threads < 2) {
        for (QString &text : out)
            text = converted(*m_converter, text);
        return QStringList(out.cbegin(), out.cend());
    }
    // Each thread its own converter and its own slice of `out`; the
    // converters load in some milliseconds.
    const size_t slice = (count + threads - 1) / threads;
    // Chars rather than bools: std::vector<bool> packs its elements into shared bits, which
    // threads could not write independently.
    std::vector<char> done(threads, 0);
    {
        // The enclosing block matters: each jthread joins in its destructor, so at the closing
        // brace all slices are finished and `done` can be read.
        std::vector<std::jthread> workers;
        for (size_t t = 0; t < threads; ++t) {
            QString *first = out.data() + t * slice;
            QString *last = out.data() + std::min(count, (t + 1) * slice);
            workers.emplace_back([config = m_config, first, last, flag = &done[t]] {
                try {
                    const opencc::SimpleConverter converter(config);
                    // The flag is set only after the last text, so a slice that threw halfway
                    // still counts as not done.
                    for (QString *text = first; text != last; ++text)
                        *text = converted(converter, *text);
                    *flag = 1;
                } catch (...) {
                    // Done below with the converter already loaded.
                }
            });
        }
    }
    // A failed slice may be partly converted already, so it starts again from `texts`, not from
    // `out`. An exception thrown here reaches the caller.
    for (size_t t = 0; t < threads; ++t)
        if (!done[t])
            for (size_t i = t * slice; i < std::min(count, (t + 1) * slice); ++i)
                out[i] = converted(*m_converter, texts.at(int(i)));
    return QStringList(out.cbegin(), out.cend());
}

int ScriptConverter::convert(SubtitleRows &rows) const
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const SubtitleRow &row : rows)
        texts.append(row.text);
    // All texts are converted before any row is written, so an exception leaves the rows as they
    // were.
    const QStringList after = convert(texts);
    int changed = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (after.at(i) != rows.at(i).text) {
            rows[i].text = after.at(i);
            ++changed;
        }
    }
    return changed;
}
