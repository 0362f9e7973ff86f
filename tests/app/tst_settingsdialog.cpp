// 设置 driven offscreen through the window: every setting in its group,
// start-up's and a generation's checks shown beside each field before
// anything is written, the settings file written back with only the changed
// values different, a full disk keeping the old file, the new values handed
// to the next job, 检查连接 against the HTTPS test server, and the bar's offer
// of 设置 when no keys are set.
#include "apptesthelpers.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "credentiallist.h"
#include "dialogdriving.h"
#include "fulldisk.h"
#include "httpstestserver.h"
#include "jobnotices.h"
#include "morestyles.h"
#include "noticebar.h"
#include "screenkeeper.h"
#include "settingsdialog.h"
#include "settingsfile.h"
#include "sharedsettings.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using apptest::visibleDialog;

namespace {

// In milliseconds. It bounds the QTRY waits and also the polling loop in openSettings.
constexpr int kPatience = 30000;

// Both keys have the required form, 32 lowercase hexadecimal characters, and they differ, so a
// mix-up of the two would show.
const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// A settings file as its owner left it.
const QByteArray handWritten = "; my account\n"
                               "\n"
                               "[General]\n"
                               "subtitle_timing = precise\n"
                               "asr_credential=typo:kept\n"
                               "# from the provider\n"
                               "asr_host=asr.example.test\n"
                               "asr_credentials=" + appKey.toLatin1() + ":" + secretKey.toLatin1() + "\n"
                               "font_directory=no-fonts\n";

// The connection check talks to a server on this machine, and a proxy taken from the tester's
// environment would catch that request. It has to run before the first request is made.
void keepClientOnLoopback()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("NO_PROXY", "*");
}

// Sets a value in whichever kind of editor the key has, without keystrokes. A failed check leaves
// only this helper: the test is marked as failed but its next lines still run.
void enter(SettingsDialog *dialog, const QString &key, const QString &value)
{
    QWidget *editor = dialog->editor(key);
    QVERIFY2(editor, qPrintable(key));
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(value);
    } else if (auto *list = qobject_cast<CredentialList *>(editor)) {
        // The whole list as one text, pairs of "app key:secret key" parted by commas, as in the
        // settings file.
        list->setvalue(value);
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // Looks for the value as the settings file spells it, not for the label shown. An unknown
        // value gives -1, which leaves the box with no choice.
        box->setCurrentIndex(box->findData(value));
    } else {
        // Check boxes end up here too; the test that needs one sets it directly.
        QFAIL(qPrintable(QStringLiteral("no way to enter %1").arg(key)));
    }
}

// Found by its label, and null when no button has it.
QPushButton *okButton(SettingsDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("确定"))
            return button;
    return nullptr;
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySettingInItsGroup();
    void faultsBesideTheirFields_data();
    void faultsBesideTheirFields();
    void replaceListRulesAreChecked();
    void onlyTheChangedValueIsWritten();
    void newValuesServeTheNextJob();
    void windowTakesNewValuesAtOnce();
    void restartIsSaid();
    void cancelWritesNothing();
    void fullDiskKeepsTheOldFile();
    void secretsAreMaskedUntilShown();
    void fileChooserFillsTheField();
    void checkConnectionWithTheEnteredValues();
    void firstStartWithoutKeysOffersSettings();
    void jobWithoutKeysOffersSettings();
    void anyOtherNoticeEndsTheOffer();

private:
    // Loads m_file anew and replaces m_store, so a second call in one test acts as a second start
    // of the program.
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation = apptest::idleBody());
    // Null when the window or the dialog does not appear in time; callers check the result before
    // using it.
    SettingsDialog *openSettings(MyMainWindow *window);

    apptest::WindowTestFolder m_folder;
    // Set by init for each test. A test that wants another settings file changes it before
    // makeWindow, which is where it is read.
    QString m_file;
    // The settings shared with the window, so that a test can see what a job would get without
    // reading the file.
    std::shared_ptr<SharedSettings> m_store;
    // Kept for the whole run, unlike the folder of each test, because the certificates in it are
    // made only once.
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
};

void SettingsDialogTest::initTestCase()
{
    // Before anything else in the run, so that no later request can see the proxy variables.
    keepClientOnLoopback();
    QVERIFY(m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Settings Dialog Test Authority"));
    QVERIFY(m_certificates.isValid());
}

void SettingsDialogTest::init()
{
    QVERIFY(m_folder.begin());
    m_file = m_folder.work().filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(testsupport::writeAll(m_file, handWritten));
    // The hand-written settings name this folder by a relative path, so it has to exist beside the
    // file.
    QVERIFY(QDir().mkpath(m_folder.work().filePath(QStringLiteral("no-fonts"))));
}

// The windows are locals of the tests and are already gone here, so the store is dropped before
// the folder its settings came from.
void SettingsDialogTest::cleanup()
{
    m_store.reset();
    m_folder.end();
}

std::unique_ptr<MyMainWindow> SettingsDialogTest::makeWindow(JobBody generation)
{
    AppSettings settings = Settings::load(m_file);
    m_store = std::make_shared<SharedSettings>(settings);
    // Only the generation can be chosen by a test; the two other job bodies do nothing.
    auto window = std::make_unique<MyMainWindow>(m_store, std::move(generation), apptest::idleBody(), apptest::idleBody());
    window->show();
    // Shortcuts need an active window. A failure is only a warning here because some tests never
    // press a key, and openSettings checks again for those that do.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

SettingsDialog *SettingsDialogTest::openSettings(MyMainWindow *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsDialog *dialog = nullptr;
    QElapsedTimer waited;
    waited.start();
    // Polled by hand, since the QTRY macros leave the function with a plain return and cannot be
    // used where a value is returned. qWait keeps the events running, without which the dialog
    // would not appear.
    while ((dialog = visibleDialog<SettingsDialog>(QStringLiteral("设置"))) == nullptr && waited.elapsed() < kPatience)
        QTest::qWait(10);
    return dialog;
}

void SettingsDialogTest::everySettingInItsGroup()
{
    auto window = makeWindow();
    auto *action = window->findChild<QAction *>(QStringLiteral("actionSettings"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("设置"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);

    auto *tabs = dialog->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QStringList groups;
    for (int i = 0; i < tabs->count(); ++i)
        groups << tabs->tabText(i);
    // Only the first four tabs and their order are fixed; tabs after them are left open.
    QCOMPARE(groups.mid(0, 4), (QStringList{"识别服务", "字幕", "烧录", "文件夹"}));
    // Driven by the list of known keys, so a setting added there without an editor, an accessible
    // name or a help line in the dialog fails here.
    for (const QString &key : Settings::knownKeys()) {
        QWidget *editor = dialog->editor(key);
        QVERIFY2(editor, qPrintable(key));
        // The object name is the key itself, which lets the other tests find a widget by the name
        // of its setting.
        QCOMPARE(editor->objectName(), key);
        QVERIFY2(!editor->accessibleName().isEmpty(), qPrintable(key));
        auto *help = dialog->findChild<QLabel *>(key + QStringLiteral("_help"));
        QVERIFY2(help && help->text().contains(QStringLiteral("。")), qPrintable(key)); // its range, then a line
        QCOMPARE(dialog->fault(key), QString());
    }
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("font_directory_help"))->text().contains(QStringLiteral("重启")));

    // The file's values, as written.
    const SettingValues entered = dialog->entered();
    QCOMPARE(entered.value("asr_host"), QStringLiteral("asr.example.test"));
    QCOMPARE(entered.value("asr_credentials"), appKey + ':' + secretKey);
    // The file has spaces around this equals sign, and they must not become part of the value.
    QCOMPARE(entered.value("subtitle_timing"), QStringLiteral("precise"));
    // A relative path is shown as it was written, not resolved to a full one, so saving would not
    // change it.
    QCOMPARE(entered.value("font_directory"), QStringLiteral("no-fonts"));
    QCOMPARE(entered.value("normalize_loudness"), QStringLiteral("false")); // not in the file: its default
}

void SettingsDialogTest::faultsBesideTheirFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault"); // %1: the settings file's folder
    QTest::addColumn<QString>("group"); // the tab shown for it
    QTest::addColumn<QString>("good");  // a value taken, %1 the test CA

    // The accepted value for the rows about the host; its port shows that the form "host:port" is
    // taken as well.
    const QString host = QStringLiteral("asr.example.test:8443");
    QTest::newRow("a host with a path") << "asr_host" << "asr.example.test/x"
                                        << "asr_host \"asr.example.test/x\" is not a host name or address with an "
                                           "optional \":port\""
                                        << "识别服务" << host;
    // The form is right but the number is above 65535, the highest port, so the message differs
    // from that of a malformed host.
    QTest::newRow("a port out of range") << "asr_host" << "asr.example.test:70000"
                                         << "asr_host \"asr.example.test:70000\": port 70000 is out of range"
                                         << "识别服务" << host;
    QTest::newRow("a short app key") << "asr_credentials" << "abc:" + secretKey
                                     << "asr_credentials: entry 1: the app key is 3 characters long instead of 32"
                                     << "识别服务" << appKey + ':' + secretKey;
    // The first pair is good and the second has a bad secret, so the message must count the
    // entries from 1 and name entry 2.
    QTest::newRow("a second pair in capitals")
        << "asr_credentials" << appKey + ':' + secretKey + ',' + appKey + ':' + secretKey.toUpper()
        << "asr_credentials: entry 2: the secret key holds an uppercase letter; it must be lowercase hexadecimal"
        << "识别服务" << appKey + ':' + secretKey;
    // The colon is there with nothing after it, which is reported as an empty secret and not as a
    // missing pair.
    QTest::newRow("a pair without its secret") << "asr_credentials" << appKey + ':'
                                               << "asr_credentials: entry 1: the secret key is empty" << "识别服务"
                                               << appKey + ':' + secretKey;
    // A relative name is looked up beside the settings file, so the message holds the full path,
    // known only once the test has its folder.
    QTest::newRow("a CA file that is not there")
        << "asr_ca_file" << "missing.pem" << "asr_ca_file \"%1/missing.pem\" cannot be read: No such file or directory"
        << "识别服务" << "%1";
    // The settings file itself serves as a file that can be read but holds no certificate, which
    // keeps this case apart from the missing file.
    QTest::newRow("a CA file of no certificate") << "asr_ca_file" << "subtitler.ini"
                                                 << "asr_ca_file \"%1/subtitler.ini\" holds no PEM certificate"
                                                 << "识别服务" << "%1";
    // One above the highest value allowed, to test the edge of the range.
    QTest::newRow("a line too long to read") << "max_line_characters" << "41"
                                             << "max_line_characters is a whole number from 8 to 40" << "字幕" << "20";
    QTest::newRow("reading speed not a number") << "max_characters_per_second" << "fast"
                                                << "max_characters_per_second is a number of characters per second "
                                                   "from 1 to 100"
                                                << "字幕" << "12";
    // One past the top of the range. The accepted value is the word "source", so the field must
    // take more than numbers.
    QTest::newRow("a quality past the encoder's") << "video_quality" << "52"
                                                  << "video_quality is a whole number from 0 to 51, or source" << "烧录"
                                                  << "source";
    QTest::newRow("a language of two letters") << "subtitle_language" << "zh"
                                               << "subtitle_language is a three-letter language code (ISO 639-2), "
                                                  "such as chi or eng"
                                               << "烧录" << "eng";
    // Written as it is, the break would end the value and put "x=y" on a line of its own, where it
    // would be read as another setting.
    QTest::newRow("a home page with a line break") << "home_page_url" << "https://a.test/\nx=y"
                                                   << "home_page_url cannot hold a line break" << "文件夹"
                                                   << "https://a.test/";
}

void SettingsDialogTest::faultsBesideTheirFields()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    QFETCH(QString, group);
    QFETCH(QString, good);
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    QVERIFY2(dialog->editor(key), qPrintable(key));
    enter(dialog, key, value);
    // A second, valid change goes in with the bad one, to show that nothing at all is saved while
    // one field is at fault. For the rows about the host the only change is the bad one.
    if (key != QLatin1String("asr_host"))
        enter(dialog, "asr_host", QStringLiteral("changed.example.test"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);

    // The folder is filled in only where the text has a place for it, because arg() on a text
    // without one prints a warning.
    QCOMPARE(dialog->fault(key), fault.contains(QLatin1String("%1")) ? fault.arg(m_folder.work().path()) : fault);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->trouble(), QStringLiteral("有 1 项设置需要改正，见标出的地方"));
    QCOMPARE(testsupport::readAll(m_file), handWritten); // nothing written, not even the good value
    QCOMPARE(m_store->current().asr_host, QStringLiteral("asr.example.test"));
    auto *tabs = dialog->findChild<QTabWidget *>();
    // The dialog has to bring up the tab that holds the faulty field; otherwise the trouble line
    // would point to a mark out of sight.
    QCOMPARE(tabs->tabText(tabs->currentIndex()), group); // where the field is

    // Typing into the field takes what was said of it away.
    if (auto *edit = qobject_cast<QLineEdit *>(dialog->editor(key))) {
        // Real keystrokes, and only for plain line edits; the credential list is not a QLineEdit
        // and skips this step.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(dialog->fault(key), QString());
    }

    // Put right, it goes through.
    enter(dialog, key, good.contains(QLatin1String("%1")) ? good.arg(m_certificates.caFile) : good);
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    // The file is read back and parsed, so the accepted value has survived both the writing and
    // the reading.
    QCOMPARE(Settings::fileValues(testsupport::readAll(m_file)).value(key),
             good.contains(QLatin1String("%1")) ? good.arg(m_certificates.caFile) : good);
}

// A rule the next generation would stop at is said before anything is written.
void SettingsDialogTest::replaceListRulesAreChecked()
{
    const QString list = m_folder.work().filePath(QStringLiteral("words.txt"));
    QVERIFY(testsupport::writeAll(list, "# names\n京动=>京东\n没有箭头\n"));
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    enter(dialog, "replace_list", QStringLiteral("words.txt")); // beside the settings file
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    const QString fault = dialog->fault("replace_list");
    QVERIFY2(fault.startsWith(QStringLiteral("replace_list: ")) && fault.contains(QStringLiteral("line 3")), qPrintable(fault));
    QCOMPARE(testsupport::readAll(m_file), handWritten);

    // Only the list is put right and the field is not touched, so pressing 确定 again must read the
    // file anew instead of repeating the old fault.
    QVERIFY(testsupport::writeAll(list, "# names\n京动=>京东\n"));
    enter(dialog, "output_script", QStringLiteral("s2twp"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    // The store gets the full path for the jobs to use, while the settings file keeps the short
    // name as entered.
    QCOMPARE(m_store->current().replace_list, list);
    QCOMPARE(m_store->current().output_script, QStringLiteral("s2twp"));
    QCOMPARE(testsupport::readAll(m_file), handWritten + "replace_list=words.txt\noutput_script=s2twp\n");
}

void SettingsDialogTest::onlyTheChangedValueIsWritten()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    enter(dialog, "asr_host", QStringLiteral("asr2.example.test:8443"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog<SettingsDialog>(QStringLiteral("设置")) == nullptr, kPatience);

    // Compared byte for byte: the comments, the blank line, the spacing and the misspelt key must
    // all survive a save that changes one value.
    QCOMPARE(testsupport::readAll(m_file),
             QByteArray(handWritten).replace("asr_host=asr.example.test", "asr_host=asr2.example.test:8443"));
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("设置已保存，下一个任务起生效"));

    // A switch and a choice, and a key the file did not have.
    dialog = openSettings(window.get());
    QVERIFY(dialog);
    // The reopened dialog starts from the saved value, not from what the window had loaded at its
    // start.
    QCOMPARE(dialog->entered().value("asr_host"), QStringLiteral("asr2.example.test:8443"));
    // Reached by its object name, because enter() has no branch for a check box.
    dialog->findChild<QCheckBox *>(QStringLiteral("normalize_loudness"))->setChecked(true);
    enter(dialog, "subtitle_timing", QStringLiteral("seconds"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QCOMPARE(dialog->trouble(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog<SettingsDialog>(QStringLiteral("设置")) == nullptr, kPatience);
    // A value already in the file is replaced in its place, with the spaces around its equals sign
    // kept; a key the file lacked is added at the end.
    QCOMPARE(testsupport::readAll(m_file), QByteArray(handWritten)
                                               .replace("asr_host=asr.example.test", "asr_host=asr2.example.test:8443")
                                               .replace("subtitle_timing = precise", "subtitle_timing = seconds") +
                                               "normalize_loudness=true\n");
}

void SettingsDialogTest::newValuesServeTheNextJob()
{
    // The job reads the store as it starts, as the program's own bodies do.
    std::shared_ptr<SharedSettings> *store = &m_store;
    auto seen = std::make_shared<QString>();
    // The job keeps a pointer to m_store and not a copy, because makeWindow sets m_store only
    // after this lambda exists; a copy taken now would be empty. The result is shared, so it stays
    // valid for the job and the test.
    auto window = makeWindow([store, seen](const ControlSnapshot &, const JobOutlet &) {
        *seen = (*store)->current().asr_host;
    });
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    enter(dialog, "asr_host", QStringLiteral("next.example.test"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);

    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->context().jobs->running(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    // Read only after the job has ended, so the test and the job do not touch the text at the same
    // time.
    QCOMPARE(*seen, QStringLiteral("next.example.test"));
}

// What the window reads of the settings itself (the reading limits the rows
// are marked against, the look of 更多样式…) follows at once.
void SettingsDialogTest::windowTakesNewValuesAtOnce()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    enter(dialog, "max_characters_per_second", QStringLiteral("12.5"));
    enter(dialog, "outline_width", QStringLiteral("3"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    // No job has run since the save: the table's limits and the style's look are checked as soon
    // as the dialog has closed.
    QCOMPARE(window->context().table->model()->limits().maxCharactersPerSecond, 12.5);
    QCOMPARE(window->context().styles->look().outline_width, 3);
    // The new keys are appended in an order of their own, with outline_width first although it was
    // entered second.
    QCOMPARE(testsupport::readAll(m_file), handWritten + "outline_width=3\nmax_characters_per_second=12.5\n");
}

void SettingsDialogTest::restartIsSaid()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    // A folder that exists, so the change is accepted and only the notice differs from the usual
    // one about the next job.
    enter(dialog, "font_directory", m_folder.work().path());
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("设置已保存；字体文件夹在重启程序后生效"));
}

void SettingsDialogTest::cancelWritesNothing()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    enter(dialog, "asr_host", QStringLiteral("other.example.test"));
    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog<SettingsDialog>(QStringLiteral("设置")) == nullptr, kPatience);
    // Neither the file nor the store may have the entered value, since a job started later takes
    // its settings from the store.
    QCOMPARE(testsupport::readAll(m_file), handWritten);
    QCOMPARE(m_store->current().asr_host, QStringLiteral("asr.example.test"));
}

void SettingsDialogTest::fullDiskKeepsTheOldFile()
{
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    // Moved to the small disk before makeWindow, which loads the settings from this path.
    m_file = disk.filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(testsupport::writeAll(m_file, handWritten));
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    // Filled only once the dialog is open, so that loading the settings succeeds and the save is
    // what meets the full disk.
    QVERIFY(disk.fill());
    enter(dialog, "asr_host", QStringLiteral("other.example.test"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);

    // Only the start is compared; the cause after it comes from the system and may be worded
    // differently.
    QVERIFY2(dialog->trouble().startsWith(QStringLiteral("设置没有保存：the settings were not saved: ")),
             qPrintable(dialog->trouble()));
    QVERIFY(dialog->isVisible());
    QCOMPARE(testsupport::readAll(m_file), handWritten);
    // The new values reach the store only after the file was written, so a failed save leaves the
    // jobs and the file in agreement.
    QCOMPARE(m_store->current().asr_host, QStringLiteral("asr.example.test"));

    // Room again: the same 确定 writes.
    disk.release();
    // Nothing is entered again: the dialog has kept the new host through the failed save.
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    QCOMPARE(m_store->current().asr_host, QStringLiteral("other.example.test"));
    dialog = nullptr;
    window.reset(); // before the disk goes
}

void SettingsDialogTest::secretsAreMaskedUntilShown()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    auto *list = qobject_cast<CredentialList *>(dialog->editor("asr_credentials"));
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->appkey(0)->text(), appKey);
    // Masking changes only what is painted, so text() still gives the real key.
    QCOMPARE(list->secret(0)->text(), secretKey);
    QCOMPARE(list->secret(0)->echoMode(), QLineEdit::Password);
    QCOMPARE(list->appkey(0)->echoMode(), QLineEdit::Normal);

    auto *add = list->findChild<QPushButton *>(QStringLiteral("addPair"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    // A pair added while the secrets are hidden starts hidden as well.
    QCOMPARE(list->secret(1)->echoMode(), QLineEdit::Password);
    auto *show = list->findChild<QCheckBox *>(QStringLiteral("showSecrets"));
    QVERIFY(show && !show->isChecked());
    // One box governs the secrets of both pairs, the added one included, not just the pair that
    // was there when the dialog opened.
    show->click();
    QCOMPARE(list->secret(0)->echoMode(), QLineEdit::Normal);
    QCOMPARE(list->secret(1)->echoMode(), QLineEdit::Normal);
    show->click();
    QCOMPARE(list->secret(0)->echoMode(), QLineEdit::Password);

    // Typed into the new pair, then the first removed.
    QTest::keyClicks(list->appkey(1), QStringLiteral("00112233445566778899aabbccddeeff"));
    QTest::keyClicks(list->secret(1), QStringLiteral("ffeeddccbbaa99887766554433221100"));
    QCOMPARE(list->value(), appKey + ':' + secretKey +
                                QStringLiteral(",00112233445566778899aabbccddeeff:ffeeddccbbaa99887766554433221100"));
    // The pairs are numbered from 1 in the object names but from 0 in secret() and appkey(), so
    // this removes pair 0 and what is left moves up.
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("removePair_1")), Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->value(), QStringLiteral("00112233445566778899aabbccddeeff:ffeeddccbbaa99887766554433221100"));
}

void SettingsDialogTest::fileChooserFillsTheField()
{
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("asr_ca_file_choose")), Qt::LeftButton);
    // The title is 选择 followed by the label of the setting, which is how the right file dialog is
    // found.
    apptest::answerFileDialog(QStringLiteral("选择CA 证书"), m_certificates.caFile);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->entered().value("asr_ca_file"), m_certificates.caFile, kPatience);
}

void SettingsDialogTest::checkConnectionWithTheEnteredValues()
{
    // Declared before the window, so it is still there while the window and any check it started
    // are being destroyed.
    testsupport::HttpsTestServer server(m_certificates);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponder([](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedReply::json(R"({"result":{"content":[{"text":"嗯"}]}})");
    });
    auto window = makeWindow();
    SettingsDialog *dialog = openSettings(window.get());
    QVERIFY(dialog);
    auto *check = dialog->findChild<QPushButton *>(QStringLiteral("checkConnection"));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("检查连接"));

    enter(dialog, "asr_host", QStringLiteral("bad/host"));
    check->click();
    QCOMPARE(dialog->verdict(), QStringLiteral("请先改正上面标出的设置"));
    QVERIFY(dialog->fault("asr_host").startsWith(QStringLiteral("asr_host \"bad/host\"")));
    // The fields are checked first, and a fault among them ends the check before anything is sent.
    QCOMPARE(server.requestCount(), 0);

    // The host is now right, but the server's certificate comes from the test's own authority,
    // which is unknown until its CA file is entered.
    enter(dialog, "asr_host", server.hostAndPort());
    check->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->verdict().contains(QStringLiteral("证书不受信任")), kPatience);
    QCOMPARE(dialog->fault("asr_host"), QString());
    enter(dialog, "asr_ca_file", m_certificates.caFile);
    check->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->verdict(), QStringLiteral("连接正常"), kPatience);
    // One request after two tries: the first ended while the connection was being secured, before
    // the key in the header could be sent.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().header("appkey"), appKey.toLatin1());
    // Nothing was written by the check.
    QCOMPARE(testsupport::readAll(m_file), handWritten);
    dialog->reject();
}

void SettingsDialogTest::firstStartWithoutKeysOffersSettings()
{
    // The folder "fresh" does not exist yet, so this start finds no settings and the file written
    // by init plays no part.
    m_file = m_folder.work().filePath(QStringLiteral("fresh/subtitler.ini"));
    auto window = makeWindow(); // makes the file, with no keys
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(QStringLiteral("未配置语音识别")), kPatience);
    QVERIFY(window->progressBar->format().contains(QStringLiteral("设置")));
    // A click on the bar itself takes up the offer and opens the dialog.
    QTest::mouseClick(window->progressBar, Qt::LeftButton);
    SettingsDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<SettingsDialog>(QStringLiteral("设置"))) != nullptr, kPatience);
    dialog->reject();

    // A later start says nothing of it.
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog<SettingsDialog>(QStringLiteral("设置")) == nullptr, kPatience);
    // The old window goes before the new one is made, as when the program is closed and started
    // again. The file exists this time, which is what keeps the bar silent, though it still has no
    // keys.
    window.reset();
    window = makeWindow();
    QCOMPARE(window->progressBar->toolTip(), QString());
}

void SettingsDialogTest::jobWithoutKeysOffersSettings()
{
    // The settings loaded here do have keys, so the offer can come only from the notice the job
    // sends, not from the start of the program.
    auto window = makeWindow([](const ControlSnapshot &, const JobOutlet &out) { out.notice(notconfigurednotice()); });
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(notconfigurednotice()), kPatience);
    // The offer must outlast the job: it is clicked only after the job has ended, and whatever the
    // bar does at that point must not remove it.
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    QTest::mouseClick(window->progressBar, Qt::LeftButton);
    SettingsDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<SettingsDialog>(QStringLiteral("设置"))) != nullptr, kPatience);
    dialog->reject();
}

void SettingsDialogTest::anyOtherNoticeEndsTheOffer()
{
    QProgressBar bar;
    NoticeBar notices(&bar);
    int clicks = 0;
    // The first text is for the bar, the second is the whole notice, and the function runs when
    // the offer is clicked.
    notices.setoffer(QStringLiteral("offered"), QStringLiteral("offered, whole"), [&clicks] { ++clicks; });
    QVERIFY(notices.offering());
    QTest::mouseClick(&bar, Qt::LeftButton);
    // Only the left button takes up an offer, so two clicks count once.
    QTest::mouseClick(&bar, Qt::RightButton);
    QCOMPARE(clicks, 1);
    notices.setnotice(QStringLiteral("other"), QStringLiteral("other"));
    QVERIFY(!notices.offering());
    // The old function must be gone along with the offer, or a click on an unrelated notice would
    // still open something.
    QTest::mouseClick(&bar, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    notices.setoffer(QStringLiteral("offered"), QStringLiteral("offered"), [&clicks] { ++clicks; });
    // A progress status ends the offer just as a notice does, and so does clearing the bar below;
    // the offer is set anew before each so that there is one to end.
    notices.showstatus(QStringLiteral("编码 00:01 / 00:10"));
    QVERIFY(!notices.offering());
    notices.setoffer(QStringLiteral("offered"), QStringLiteral("offered"), [&clicks] { ++clicks; });
    notices.clearnotice();
    QVERIFY(!notices.offering());
}

APPTEST_MAIN(SettingsDialogTest)
#include "tst_settingsdialog.moc"
