#pragma once

#include "subtitlerow.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace opencc {
class SimpleConverter;
}

// Conversions between Simplified and Traditional Chinese by OpenCC, with its
// own dictionaries: word by word, so that the phrase tables pick the right
// character where one Simplified character stands for several Traditional
// ones (头发 → 頭髮, 发展 → 發展), and, for Taiwan and Hong Kong, the
// regional forms and words (软件 → 軟體 with s2twp).
class ScriptConverter {
public:
    // The conversions: s2t, t2s (OpenCC's Traditional), s2tw, tw2s (Taiwan),
    // s2hk, hk2s (Hong Kong), s2twp, tw2sp (Taiwan with its phrases).
    static QStringList names();
    // What the window calls each one.
    static QString label(const QString &name);

    // Loads the conversion `name` from OpenCC's data folder. Throws
    // SubtitlesError for a name not in names(), and, naming the file, when
    // OpenCC cannot load its configuration or one of its dictionaries.
    explicit ScriptConverter(const QString &name);
    // The same from a configuration file of one's own.
    static ScriptConverter fromconfig(const QString &path);

    const QString &name() const { return m_name; }
    QString convert(const QString &text) const;
    // Many texts at once, in order. A long list is shared among threads,
    // each with a converter of its own (OpenCC takes some microseconds a
    // character).
    QStringList convert(const QStringList &texts) const;
    // Converts every row's text; returns how many rows changed.
    int convert(SubtitleRows &rows) const;

private:
    ScriptConverter(const QString &name, const QString &config, bool ofOpenCC);

    QString m_name;
    std::string m_config;
    std::shared_ptr<const opencc::SimpleConverter> m_converter;
};
