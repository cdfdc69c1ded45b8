/*
 * Decides whether this start may go on while another instance runs, by asking a hidden one to quit
 * or by raising a visible one and reporting it.
 */
#include "instancegate.h"

#include <stdio.h>

#include <QObject>

#include "custommsgbox.h"
#include "localcfg.h"
#include "singleinstance.h"
#include "ulx/debuglog.h"

int CheckOtherInstance(CSingleInstance &instance, int nQuitWaitMs)
{
    if (!instance.IsAppRunning()) {
        return -1;
    }
    QString strBackground;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_SYSTEM_BACKGROUND, strBackground);
    // Only the exact text "true" marks the other instance as hidden; any other value takes the
    // visible branch.
    if (strBackground != QLatin1String("true")) {
        // Said where a starting script reads it too: the box may be on a
        // screen nobody watches.
        fprintf(stderr, "ScenaraPro: another client runs on this display (pid %lld)\n",
                static_cast<long long>(instance.HolderPid()));
        instance.AskRaise();
        return CustomMsgBox::ShowMsgBox(QObject::tr("%1正在运行,请勿重复开启!").arg("Scenara Pro"), MSGBOX_OK, true);
    }
    // A failed wait is only logged; the start still goes on with -1.
    if (!instance.KillOtherInstances(nQuitWaitMs)) {
        DebugLogPrint(DEBUGLOG_MOD_SCENARA, 2, "[%s][L:%d] the hidden instance kept running\n", __FUNCTION__,
                      __LINE__);
    }
    return -1;
}
