/*
 * Takes a typed network name through validation, a temporary station and the security sheet, then
 * posts a connect for that station. The sheet runs under the main section lock, with the station
 * set as the profile manager's edit station; both are undone before the sheet's result is looked
 * at.
 */
#include "HiddenNetworkPrompt.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <memory>

#include "EditProfile.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "ProfileEditCheck.h"
#include "ProfileEditScope.h"
#include "ProfileMngr.h"
#include "SiteActions.h"
#include "Station.h"
#include "StringTable.h"
#include "VarFormatters.h"

void HiddenNetworkPrompt::Run(CPelmoraApp& app, QWidget* parent) {
    bool accepted = false;
    QString name =
        QInputDialog::getText(parent, QString::fromUtf8(kTitle), QString::fromUtf8(kLabel),
                              QLineEdit::Normal, QString(), &accepted);
    if (accepted) {
        ConnectTo(app, name.toStdString(), parent);
    }
}

bool HiddenNetworkPrompt::ConnectTo(CPelmoraApp& app, const std::string& netName, QWidget* parent) {
    if (!CProfileEditCheck::IsValidNetName(netName)) {
        ShowStringMessage(app.Messages(), string_id::kInvalidNetworkName,
                          MessageService::Buttons::Ok);
        return false;
    }
    std::unique_ptr<CStation> station = CSiteActions::HiddenStation(app, netName);
    int result = QDialog::Rejected;
    // Tried before any edit state is changed, so a refusal leaves nothing to undo.
    if (!app.TryLockSection(Section::Main)) {
        return false;
    }
    {
        ProfileEditScope editing(*app.ProfileManager());
        app.ProfileManager()->SetEditStation(station.get());
        g_editProfileName = CProfileMngr::kEditStationName;
        CEditProfile sheet(
            app, QString::fromStdString(StringTable::Load(string_id::kEnterSecurityParameters)),
            parent);
        result = sheet.exec();
        // The manager was handed a bare pointer to a station owned here, so it is withdrawn before
        // that station is destroyed.
        app.ProfileManager()->SetEditStation(nullptr);
    }
    app.UnlockSection(Section::Main);
    if (result != QDialog::Accepted) {
        return false;
    }
    CSiteActions(app).PostConnect(*station, {});
    return true;
}
