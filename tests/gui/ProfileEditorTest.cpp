// The profile editor sheet: its title rules, the general page's checks, channel lists and the
// connection-editing form, and the security page's keys, over a fake adapter.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

#include "EditProfile.h"
#include "EditProfileGen.h"
#include "EditProfileSec.h"
#include "GuiHarness.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "Station.h"
#include "StringTable.h"
#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"

using guitest::GuiHarness;

namespace {

constexpr uint32_t kFcc = varlayout::regdomain::kFcc;
constexpr uint32_t kSpain = varlayout::regdomain::kSpain;
constexpr uint32_t kJapan = varlayout::regdomain::kJapan;

struct EditorWorld {
    explicit EditorWorld(std::vector<guitest::SeedProfile> profiles = {{"Office", "Harbour", 0}},
                         uint32_t regDomain = kFcc) {
        guitest::seedProfiles(harness.store(), profiles);
        driver = harness.plugFakeAdapter();
        driver->scriptCode(VAR_REG_DOMAIN,
                           testsupport::CodeScript::replying({{8, guitest::le32(regDomain)}}));
        harness.app().Start();
        // The program's first tick learns the regulatory domain the editor lists channels for.
        harness.app().OnMainTick(nullptr);
        g_editProfileName = profiles.empty() ? std::string() : profiles.front().name;
    }
    CProfile* profile(const std::string& name) {
        return harness.app().ProfileManager()->FindProfile(name);
    }
    std::vector<std::string> messages() { return harness.messages().texts; }

    GuiHarness harness;
    std::unique_ptr<testsupport::FakeDriver> driver;
};

QStringList entries(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) {
        texts << combo.itemText(i);
    }
    return texts;
}

}  // namespace

class ProfileEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleDecidesThePages_data() {
        QTest::addColumn<int>("titleId");
        QTest::addColumn<bool>("general");
        QTest::addColumn<bool>("editingConnection");
        QTest::newRow("security only") << string_id::kEnterSecurityParameters << false << false;
        QTest::newRow("edit connection") << string_id::kEditConnectionParameters << true << true;
        QTest::newRow("profile") << string_id::kProfileConfiguration << true << false;
        QTest::newRow("save connection") << string_id::kSaveConnectionToProfile << true << false;
    }

    void titleDecidesThePages() {
        QFETCH(int, titleId);
        QFETCH(bool, general);
        QFETCH(bool, editingConnection);
        EditorWorld world;
        g_editingConnection = !editingConnection;
        CEditProfile sheet(world.harness.app(),
                           QString::fromStdString(StringTable::Load(titleId)) + ": Office");
        QCOMPARE(sheet.General() != nullptr, general);
        QCOMPARE(sheet.Pages().count(), general ? 2 : 1);
        QCOMPARE(sheet.Pages().widget(sheet.Pages().count() - 1), &sheet.Security());
        QCOMPARE(g_editingConnection, editingConnection);
        // The first page is ready at once; the security page of a two-page sheet only when shown.
        QCOMPARE(sheet.Security().IsInitialised(), !general);
    }

    void generalChecksNameAndNetworkNameInOrder_data() {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("ssidLength");
        QTest::addColumn<int>("message");
        const QChar ascii = QLatin1Char('n');
        const QChar accented(u'\u00E9');  // two bytes in UTF-8
        QTest::newRow("19 and 32") << ascii << 19 << 32 << 0;
        QTest::newRow("name of 20") << ascii << 20 << 5 << string_id::kInvalidProfileName;
        QTest::newRow("empty name") << ascii << 0 << 5 << string_id::kInvalidProfileName;
        QTest::newRow("SSID of 33") << ascii << 5 << 33 << string_id::kInvalidNetworkName;
        QTest::newRow("empty SSID") << ascii << 5 << 0 << string_id::kInvalidNetworkName;
        // Names count characters; a network name must also fit the 32 bytes of the SSID field.
        QTest::newRow("19 accented and 16") << accented << 19 << 16 << 0;
        QTest::newRow("20 accented") << accented << 20 << 5 << string_id::kInvalidProfileName;
        QTest::newRow("SSID of 17 accented")
            << accented << 5 << 17 << string_id::kInvalidNetworkName;
    }

    void generalChecksNameAndNetworkNameInOrder() {
        QFETCH(QChar, letter);
        QFETCH(int, nameLength);
        QFETCH(int, ssidLength);
        QFETCH(int, message);
        EditorWorld world;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        Ui::EditProfileGen& general = sheet.General()->Controls();
        const std::string name = QString(nameLength, letter).toStdString();
        const std::string netName = QString(ssidLength, letter).toStdString();
        general.nameEdit->setText(QString(nameLength, letter));
        general.ssidEdit->setText(QString(ssidLength, letter));
        QCOMPARE(sheet.OnApply(), message == 0);
        std::vector<std::string> expected;
        if (message != 0) {
            expected.push_back(StringTable::Load(message));
        }
        QCOMPARE(world.messages(), expected);
        CProfile* stored =
            world.profile(message == string_id::kInvalidProfileName ? "Office" : name);
        QVERIFY(stored != nullptr);
        QCOMPARE(stored->NetName == netName, message == 0);
    }

    void renameStaysWhenTheNetworkNameIsThenRefused() {
        EditorWorld world;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration: Office"));
        Ui::EditProfileGen& general = sheet.General()->Controls();
        general.nameEdit->setText("Harbour desk");
        general.ssidEdit->clear();
        QVERIFY(!sheet.OnApply());
        QCOMPARE(world.messages(),
                 std::vector<std::string>{StringTable::Load(string_id::kInvalidNetworkName)});
        QVERIFY(world.profile("Office") == nullptr);
        QCOMPARE(g_editProfileName, std::string("Harbour desk"));
        QCOMPARE(world.harness.store().getString("Profile 0", "ProfName", ""),
                 std::string("Harbour desk"));
        QCOMPARE(world.profile("Harbour desk")->NetName, std::string("Harbour"));
    }

    // Names from outside are bytes: applying the page with its names untouched keeps them whole,
    // a NUL and bytes that are not UTF-8 among them.
    void untouchedNamesKeepTheirBytes() {
        const std::string name("Caf\xE9", 4);
        const std::string netName("AB\0CD\xFF", 6);
        EditorWorld world({{name, netName, 0}});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        QTest::mouseClick(sheet.General()->Controls().adHocRadio, Qt::LeftButton);
        QVERIFY(sheet.OnApply());
        CProfile* stored = world.profile(name);
        QVERIFY(stored != nullptr);
        QCOMPARE(stored->NetName, netName);
        QVERIFY(!stored->NetMode);
    }

    void adHocChannelListFollowsTheRegulatoryDomain_data() {
        QTest::addColumn<uint32_t>("domain");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        QTest::newRow("FCC") << kFcc << "1 / 2.412 GHz"
                             << "11 / 2.462 GHz" << 11;
        QTest::newRow("Spain") << kSpain << "10 / 2.457 GHz"
                               << "11 / 2.462 GHz" << 2;
        QTest::newRow("Japan") << kJapan << "1 / 2.412 GHz"
                               << "14 / 2.484 GHz" << 14;
    }

    void adHocChannelListFollowsTheRegulatoryDomain() {
        QFETCH(uint32_t, domain);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        EditorWorld world({{"Office", "Harbour", 0}}, domain);
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        Ui::EditProfileGen& general = sheet.General()->Controls();
        QVERIFY(!general.channelCombo->isEnabled());
        QTest::mouseClick(general.adHocRadio, Qt::LeftButton);
        QVERIFY(general.phyBGRadio->isChecked());
        QVERIFY(general.channelCombo->isEnabled());
        const QStringList shown = entries(*general.channelCombo);
        QCOMPARE(shown.size(), count);
        QCOMPARE(shown.first(), first);
        QCOMPARE(shown.last(), last);
    }

    // The list starts at channel 10 in Spain: the channel picked is the channel stored and sent.
    void pickedChannelIsTheChannelAConnectSends_data() {
        QTest::addColumn<uint32_t>("domain");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("channel");
        QTest::newRow("Spain, first entry") << kSpain << 0 << 10;
        QTest::newRow("FCC, sixth entry") << kFcc << 5 << 6;
    }

    void pickedChannelIsTheChannelAConnectSends() {
        QFETCH(uint32_t, domain);
        QFETCH(int, entry);
        QFETCH(int, channel);
        EditorWorld world({{"Office", "Harbour", 0}}, domain);
        {
            CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
            Ui::EditProfileGen& general = sheet.General()->Controls();
            QTest::mouseClick(general.adHocRadio, Qt::LeftButton);
            general.channelCombo->setCurrentIndex(entry);
            QVERIFY(sheet.OnApply());
        }
        CProfile* office = world.profile("Office");
        QCOMPARE(CStation::PositionToChannel(office->PhyType, office->PhyChnl), channel);
        // Opened again, the same entry shows.
        CEditProfile again(world.harness.app(), QStringLiteral("Profile Configuration"));
        QCOMPARE(again.General()->Controls().channelCombo->currentIndex(), entry);

        CStation station(world.harness.app().Profiles(), world.harness.app().Link(), office,
                         nullptr, 0);
        QVERIFY(station.Transfer(TRANSFER_CONNECT));
        bool sent = false;
        for (const std::vector<uint8_t>& request : world.driver->receivedRecords()) {
            if (request.size() > varlayout::channel::kNumber &&
                platform::loadLe32(request.data()) == VAR_SET_CHANNEL) {
                QCOMPARE(int(request[varlayout::channel::kNumber]), channel);
                sent = true;
            }
        }
        QVERIFY(sent);
    }

    void storedPositionOfAnotherPhyOrOutOfRangeShowsTheRightEntry_data() {
        QTest::addColumn<int>("phyType");
        QTest::addColumn<int>("phyChnl");
        QTest::addColumn<QString>("shown");
        QTest::newRow("802.11a position 9") << 0 << 9 << "153 / 5.765 GHz";
        QTest::newRow("scan channel 36 as b/g") << 1 << 36 << "1 / 2.412 GHz";
    }

    void storedPositionOfAnotherPhyOrOutOfRangeShowsTheRightEntry() {
        QFETCH(int, phyType);
        QFETCH(int, phyChnl);
        QFETCH(QString, shown);
        guitest::SeedProfile adHoc{"Cell", "Boathouse", -1};
        adHoc.infrastructure = false;
        adHoc.phyType = phyType;
        adHoc.phyChnl = phyChnl;
        EditorWorld world({adHoc});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        QCOMPARE(sheet.General()->Controls().channelCombo->currentText(), shown);
    }

    void connectionEditingChangesOnlyPowerSave() {
        guitest::SeedProfile station{"Station 0", "Harbour", -1};
        station.psType = 2;
        station.infrastructure = false;
        station.phyChnl = 4;
        EditorWorld world({station});
        CProfile* edited = world.profile("Station 0");
        ProfileFields before = *edited;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Edit Connection Parameters"));
        Ui::EditProfileGen& general = sheet.General()->Controls();
        for (QWidget* control : std::initializer_list<QWidget*>{
                 general.nameEdit, general.ssidEdit, general.infraRadio, general.adHocRadio,
                 general.autoMemberCheck, general.channelCombo, general.phyBGRadio}) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        QVERIFY(general.infraRadio->isChecked());
        QVERIFY(general.powerSlider->isEnabled());
        QCOMPARE(general.powerSlider->value(), 2);
        general.nameEdit->setText("Renamed");
        general.powerSlider->setValue(3);
        QVERIFY(sheet.OnApply());
        ProfileFields expected = before;
        expected.PSType = 3;
        QVERIFY(*edited == expected);
    }

    void picturesOfBothPages() {
        guitest::SeedProfile wep{"Quayside desk", "Quayside", 0, 1};
        wep.psType = 2;
        EditorWorld world({wep});
        CProfile* quay = world.profile("Quayside desk");
        quay->SecKey[0] = "1A2B3C4D5E";
        quay->ActiveSecKey = 0;
        CEditProfile sheet(world.harness.app(),
                           QStringLiteral("Profile Configuration: Quayside desk"));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        guitest::keepPicture(sheet, "profile-editor.png");
        sheet.Pages().setCurrentWidget(&sheet.Security());
        QVERIFY(sheet.Security().IsInitialised());
        QCOMPARE(sheet.Security().KeyText(0), std::string("1A2B3C4D5E"));
        guitest::keepPicture(sheet, "profile-editor-security.png");
    }

    void autoPowerSaveShowsADisabledSliderAndIsKept() {
        EditorWorld world;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        Ui::EditProfileGen& general = sheet.General()->Controls();
        QVERIFY(general.psAutoCheck->isChecked());
        QVERIFY(!general.psAutoCheck->isEnabled());
        QVERIFY(!general.powerSlider->isEnabled());
        QVERIFY(sheet.OnApply());
        QCOMPARE(world.profile("Office")->PSType, 0);
    }

    void typingAKeyFollowsTheActiveKeyRules() {
        guitest::SeedProfile wep{"Quay", "Quayside", -1, 1};
        EditorWorld world({wep});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Enter Security Parameters"));
        CEditProfileSec& security = sheet.Security();
        QCOMPARE(security.Controls().secTypeCombo->currentText(), QStringLiteral("WEP"));
        QVERIFY(security.KeyEdit(1).isEnabled());
        QCOMPARE(security.KeyEdit(1).inputMask().section(';', 0, 0),
                 QString::fromUtf8(CEditProfileSec::kShortKeyMask));

        // Letters beyond F and other characters are refused; the separators are not read.
        guitest::typeKey(security.KeyEdit(1), "1a2b3c4gd5");
        QCOMPARE(security.KeyText(1), std::string("1a2b3c4d5"));
        QVERIFY(!security.KeyRadio(1).isChecked());
        guitest::typeKey(security.KeyEdit(1), "e");
        QVERIFY(security.IsKeyComplete(1));
        QVERIFY(security.KeyRadio(1).isChecked());
        QTest::keyClick(&security.KeyEdit(1), Qt::Key_Backspace);
        QVERIFY(!security.KeyRadio(1).isChecked());
        QVERIFY(!security.KeyRadio(0).isChecked());

        // Completing another key while one is active leaves the active key alone.
        guitest::typeKey(security.KeyEdit(1), "e");
        guitest::typeKey(security.KeyEdit(2), "0123456789");
        QVERIFY(security.KeyRadio(1).isChecked());
        QVERIFY(!security.KeyRadio(2).isChecked());

        QVERIFY(sheet.OnApply());
        CProfile* quay = world.profile("Quay");
        QCOMPARE(quay->ActiveSecKey, 1);
        QCOMPARE(quay->SecKey[1], std::string("1a2b3c4d5e"));
        QCOMPARE(quay->SecKey[2], std::string("0123456789"));
    }

    // A WPA kind: the WEP controls rest, the passphrase is masked until shown, and it must be
    // 8 to 63 printable characters or 64 hexadecimal digits before the profile takes it.
    void aWpaKindTakesAMaskedPassphrase() {
        EditorWorld world;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        sheet.Pages().setCurrentWidget(&sheet.Security());
        CEditProfileSec& security = sheet.Security();
        Ui::EditProfileSec& controls = security.Controls();
        QCOMPARE(entries(*controls.secTypeCombo),
                 (QStringList{QStringLiteral("None"), QStringLiteral("WEP"),
                              QStringLiteral("WPA2-Personal"), QStringLiteral("WPA3-Personal"),
                              QStringLiteral("WPA2/WPA3-Personal")}));
        QVERIFY(!controls.passphraseGroup->isEnabled());
        controls.secTypeCombo->setCurrentIndex(3);
        security.OnSecTypeChange();
        QVERIFY(controls.passphraseGroup->isEnabled());
        QVERIFY(!security.KeyEdit(0).isEnabled());
        QCOMPARE(controls.passphraseEdit->echoMode(), QLineEdit::Password);
        controls.showPassphraseCheck->setChecked(true);
        QCOMPARE(controls.passphraseEdit->echoMode(), QLineEdit::Normal);
        controls.showPassphraseCheck->setChecked(false);
        QCOMPARE(controls.passphraseEdit->echoMode(), QLineEdit::Password);

        QTest::keyClicks(controls.passphraseEdit, QStringLiteral("short"));
        QVERIFY(!sheet.OnApply());
        QCOMPARE(world.messages(),
                 std::vector<std::string>{CProfileEditCheck::PassphraseMessage()});
        QCOMPARE(world.profile("Office")->WpaSecurity, ProfileFields::kWpaNone);

        QTest::keyClicks(controls.passphraseEdit, QStringLiteral(" but fine"));
        QVERIFY(sheet.OnApply());
        CProfile* office = world.profile("Office");
        QCOMPARE(office->WpaSecurity, ProfileFields::kWpa3);
        QCOMPARE(office->SecType, 0);
        QCOMPARE(office->Passphrase, std::string("short but fine"));

        // Opened again, the page shows the kind and the passphrase, still masked.
        CEditProfile again(world.harness.app(), QStringLiteral("Profile Configuration"));
        again.Pages().setCurrentWidget(&again.Security());
        QCOMPARE(again.Security().Controls().secTypeCombo->currentText(),
                 QStringLiteral("WPA3-Personal"));
        QCOMPARE(again.Security().Controls().passphraseEdit->text(),
                 QStringLiteral("short but fine"));
        QCOMPARE(again.Security().Controls().passphraseEdit->echoMode(), QLineEdit::Password);
    }

    void lengthListSwitchesTheMaskAndCompleteness() {
        guitest::SeedProfile wep{"Quay", "Quayside", -1, 1};
        EditorWorld world({wep});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Enter Security Parameters"));
        CEditProfileSec& security = sheet.Security();
        guitest::typeKey(security.KeyEdit(0), "0102030405");
        QVERIFY(security.IsKeyComplete(0));
        security.KeyLength(0).setCurrentIndex(1);
        security.ApplyKeyMask(0);
        QCOMPARE(security.KeyEdit(0).inputMask().section(';', 0, 0),
                 QString::fromUtf8(CEditProfileSec::kLongKeyMask));
        QCOMPARE(security.KeyText(0), std::string("0102030405"));
        QVERIFY(!security.IsKeyComplete(0));
    }

    void wepWithoutACheckedCompleteKeyShowsMessage110AndKeepsTheProfile() {
        guitest::SeedProfile wep{"Quay", "Quayside", -1, 1};
        EditorWorld world({wep});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Profile Configuration"));
        sheet.Pages().setCurrentWidget(&sheet.Security());
        CEditProfileSec& security = sheet.Security();
        guitest::typeKey(security.KeyEdit(2), "0102030405");
        // The completed key became active; unchecking it leaves a complete key but none active.
        security.KeyRadio(2).setAutoExclusive(false);
        security.KeyRadio(2).setChecked(false);
        sheet.Pages().setCurrentIndex(0);
        QVERIFY(!sheet.OnApply());
        QCOMPARE(world.messages(),
                 std::vector<std::string>{StringTable::Load(string_id::kDefineSecurityKey)});
        QCOMPARE(sheet.Pages().currentWidget(), &sheet.Security());
        QVERIFY(world.profile("Quay")->SecKey[2].empty());

        // Security None stores the type and keeps the keys as shown.
        security.Controls().secTypeCombo->setCurrentIndex(0);
        security.OnSecTypeChange();
        QVERIFY(!security.KeyEdit(0).isEnabled());
        QVERIFY(sheet.OnApply());
        QCOMPARE(world.profile("Quay")->SecType, 0);
        QCOMPARE(world.profile("Quay")->SecKey[2], std::string("0102030405"));
        QCOMPARE(world.profile("Quay")->ActiveSecKey, -1);
    }

    // The key prompt explains itself in whole sentences; a key typed too short or too long is
    // told what a key is, with the focus on that key, and the prompt stays open; with no key
    // typed at all message 110 stays.
    void aKeyOfTheWrongLengthIsToldWhatAKeyIs_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("lengthCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString key3 = QStringLiteral(
            "Key 3 is not a complete WEP key: a key is 10 hexadecimal digits (0-9, A-F) for 64 "
            "bits, or 26 for 128 bits.");
        QTest::newRow("short 64-bit key") << 2 << 0 << QStringLiteral("1A2B") << key3;
        QTest::newRow("10 digits as 128 bits") << 2 << 1 << QStringLiteral("0102030405") << key3;
        QTest::newRow("nothing typed")
            << 2 << 0 << QString()
            << QString::fromStdString(StringTable::Load(string_id::kDefineSecurityKey));
    }

    void aKeyOfTheWrongLengthIsToldWhatAKeyIs() {
        QFETCH(int, key);
        QFETCH(int, lengthCode);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        guitest::SeedProfile wep{"Quay", "Quayside", -1, 1};
        EditorWorld world({wep});
        CEditProfile sheet(world.harness.app(), QStringLiteral("Enter Security Parameters"));
        sheet.show();
        CEditProfileSec& security = sheet.Security();
        QString help = security.Controls().globalKeyLabel->text();
        QVERIFY2(help.endsWith(QLatin1Char('.')) && help.contains(QStringLiteral("26")),
                 qPrintable(help));

        security.KeyLength(key).setCurrentIndex(lengthCode);
        security.ApplyKeyMask(key);
        guitest::typeKey(security.KeyEdit(key), typed);
        QVERIFY(!sheet.OnApply());
        QCOMPARE(world.messages(), std::vector<std::string>{message.toStdString()});
        QWidget* focus = typed.isEmpty() ? static_cast<QWidget*>(security.Controls().key1Radio)
                                         : &security.KeyEdit(key);
        QCOMPARE(sheet.focusWidget(), focus);
        QVERIFY(world.profile("Quay")->SecKey[static_cast<size_t>(key)].empty());
    }

    void storedKeysShowWithTheirActiveKeyAndMask() {
        guitest::SeedProfile wep{"Quay", "Quayside", -1, 1};
        EditorWorld world({wep});
        CProfile* quay = world.profile("Quay");
        quay->SecKey[3] = "0123456789ABCDEF0123456789";
        quay->SecKeyLen[3] = 1;
        quay->SecKey[0] = "1A2B3C4D5E";
        quay->ActiveSecKey = 3;
        CEditProfile sheet(world.harness.app(), QStringLiteral("Enter Security Parameters"));
        CEditProfileSec& security = sheet.Security();
        QCOMPARE(security.KeyText(3), quay->SecKey[3]);
        QCOMPARE(security.KeyText(0), quay->SecKey[0]);
        QVERIFY(security.KeyRadio(3).isChecked());
        QVERIFY(!security.KeyRadio(0).isChecked());
        QCOMPARE(security.KeyLength(3).currentText(), QStringLiteral("128 bits"));
    }
};

QTEST_MAIN(ProfileEditorTest)
#include "ProfileEditorTest.moc"
