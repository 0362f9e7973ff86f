/*
 * Describes settings for display: a fixed table gives each known key its group, label, kind of
 * field, choices, range text and explanation. A caller passes the keys it wants to forkeys and
 * gets one description for each, while groups gives the order of the headings. The range texts are
 * wording only; no value is checked against them here.
 */
#include "settingfields.h"

#include "settings.h"

#include <algorithm>

namespace {

using Kind = SettingField::Kind;

const QString service = QStringLiteral("识别服务");
const QString subtitles = QStringLiteral("字幕");
const QString burning = QStringLiteral("烧录");
const QString folders = QStringLiteral("文件夹");

// Every setting the dialog knows, one row each. Rows of keys the program
// does not read (yet) are not shown.
const QList<SettingField> &table()
{
    // Built on the first call and kept for the rest of the run. The group names above are set
    // during static initialisation, so a call from another file's static initialiser could come
    // too early and copy empty names. Entries are positional, and the list of choices is filled
    // for Choice rows alone; output_script puts an empty string first, so that no conversion can
    // be chosen.
    static const QList<SettingField> rows = {
        // 识别服务
        {"asr_host", service, "服务地址", Kind::Text, {}, "主机名或 IP 地址，可带“:端口”",
         "语音识别服务的主机；请求发往 https://<服务地址>/jdai/asr"},
        {"asr_credentials", service, "密钥", Kind::Credentials, {},
         "每对 App key 和 Secret key 各 32 个小写十六进制字符；留空则不识别",
         "服务给你的账号；每次请求随机用其中一对"},
        {"asr_ca_file", service, "CA 证书", Kind::File, {}, "PEM 证书文件，可留空",
         "服务用自己签发的证书时，信任签发它的 CA（系统信任的证书照样信任）"},

        // 字幕
        {"subtitle_timing", subtitles, "字幕时间", Kind::Choice, {"seconds", "precise"}, "seconds 或 precise",
         "seconds：整秒，行与行之间留空行；precise：取语音的时间，精确到 0.01 秒"},
        {"normalize_loudness", subtitles, "统一响度", Kind::Switch, {}, "是或否",
         "找语音之前先把声音小的录音调响（如在教室后排录的课）"},
        {"max_line_characters", subtitles, "每行最多字数", Kind::Number, {}, "8 到 40 个字",
         "精确时间下，更长的识别结果在标点、停顿处拆成几行"},
        {"punctuation", subtitles, "标点", Kind::Choice, {"spaces", "keep", "remove"}, "spaces、keep 或 remove",
         "spaces：行内的，和。变成空格，行末的去掉；keep：保留；remove：全部去掉"},
        {"max_characters_per_second", subtitles, "每秒最多字数", Kind::Number, {}, "1 到 100",
         "读得太快的行在表格中标出（不计空格和标点）"},
        {"min_duration", subtitles, "最短显示时间", Kind::Number, {}, "0 到 10 秒",
         "显示得比这短的行在表格中标出，整理字幕时延长或合并"},
        {"max_duration", subtitles, "最长显示时间", Kind::Number, {}, "1 到 60 秒", "显示得比这长的行在表格中标出"},
        {"min_gap", subtitles, "最小间隔", Kind::Number, {}, "0 到 5 秒", "两行之间短于这个间隔的，整理字幕时拉开"},
        {"replace_list", subtitles, "替换表", Kind::File, {}, "文本文件，可留空",
         "生成字幕后按“错词=>正词”逐行替换"},
        {"output_script", subtitles, "繁简转换", Kind::Choice, QStringList{QString()} + Settings::outputScripts(),
         "留空，或 OpenCC 的转换名",
         "生成字幕时转换文字，如 s2twp：简体转台湾繁体（含常用词）"},

        // 烧录
        {"video_quality", burning, "画质", Kind::Text, {}, "0 到 51，或 source",
         "编码器的恒定质量值，越小越清晰、文件越大（23 是编码器的默认值）；source：接近原视频的码率"},
        {"encoder_speed", burning, "编码速度", Kind::Choice, Settings::encoderSpeeds(), "ultrafast 到 veryslow",
         "越快文件越大，越慢压缩得越好"},
        {"subtitle_language", burning, "字幕语言", Kind::Text, {}, "三个字母的语言代码，如 chi、eng",
         "封装字幕时字幕轨的语言标记"},
        {"outline_width", burning, "描边宽度", Kind::Number, {}, "0 到 4", "字幕文字的描边（更多样式… 里也可以改）"},
        {"outline_colour", burning, "描边颜色", Kind::Text, {}, "#RRGGBB 或颜色名", "描边的颜色"},
        {"shadow_depth", burning, "阴影", Kind::Number, {}, "0 到 4", "文字阴影的距离，0 为没有阴影"},
        {"box", burning, "底框", Kind::Switch, {}, "是或否", "在文字后面画不透明的底框，代替描边"},
        {"box_colour", burning, "底框颜色", Kind::Text, {}, "#RRGGBB 或颜色名", "底框的颜色"},
        {"box_opacity", burning, "底框不透明度", Kind::Number, {}, "0 到 100", "100 为完全不透明"},
        {"vertical_margin", burning, "上下边距", Kind::Number, {}, "0 到 200 像素", "字幕离画面上边或下边的距离"},

        // 文件夹
        {"font_directory", folders, "字体文件夹", Kind::Folder, {}, "一个文件夹",
         "字体列表取自其中的 .ttf 和 .otf 文件", true},
        {"home_page_url", folders, "主页", Kind::Text, {}, "http 或 https 地址", "点击窗口左上角的标志时打开的网页",
         true},
    };
    return rows;
}

} // namespace

namespace SettingFields {

QStringList groups()
{
    return {service, subtitles, burning, folders};
}

// The result follows `keys` one for one, in order and with repeats kept, so result i always
// describes key i. A key without a table row still gets a plain description instead of being
// dropped.
QList<SettingField> forkeys(const QStringList &keys)
{
    QList<SettingField> rows;
    for (const QString &key : keys) {
        // The iterators come from separate calls, which is valid because table() returns the same
        // static list each time. Keys must match exactly, including case.
        const auto found = std::find_if(table().cbegin(), table().cend(),
                                        [&key](const SettingField &row) { return row.key == key; });
        if (found != table().cend()) {
            rows << *found;
            continue;
        }
        // The kind and choices keep their defaults here, and the key itself serves as the label.
        // The group 其他 is not among those groups() returns, so a caller that lays out rows by that
        // list has to provide for it separately.
        SettingField plain;
        plain.key = key;
        plain.group = QStringLiteral("其他");
        plain.label = key;
        plain.range = QStringLiteral("见 README 的设置一节");
        plain.explanation = QStringLiteral("设置文件中的 %1").arg(key);
        rows << plain;
    }
    return rows;
}

} // namespace SettingFields
