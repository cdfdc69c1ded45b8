// The maintenance calls' words and operations.
#include "api/maint/maintxml.h"
#include "core/memory/memmgr.h"

namespace {

// These tables tie the maintenance calls' codes to the words used in their XML, and describe each
// operation once. The word arrays stay private to this file; the CApiWords objects built from them
// are what builders and parsers use, such as kAutoMaintWords, which serves both the reading and
// the writing of the schedule. The operation records go to CApiCall from the NET_ functions and to
// ApiBuild from the builders, so path, request root and size class are kept in one place.
const TApiWord kExDiskType[] = {{NET_EXDISK_INTERNAL, "internal"}, {NET_EXDISK_ESATA, "eSATA"},
                                {NET_EXDISK_USB, "USB"},           {NET_EXDISK_IPSAN, "IPSAN"},
                                {NET_EXDISK_NAS, "NAS"},           {NET_EXDISK_RAID, "RAID"}};
const TApiWord kSmartResult[] = {
    {NET_SMART_PASSED, "passed"}, {NET_SMART_WARNING, "warning"}, {NET_SMART_NO_PASSED, "no_passed"}};
const TApiWord kSmartAttrStatus[] = {{NET_SMART_ATTR_OK, "OK"}, {NET_SMART_ATTR_NOT_OK, "NOT_OK"}};
const TApiWord kBadSectorScope[] = {{NET_BADSECTOR_KEY_AREA, "key_area"}, {NET_BADSECTOR_COMPLETE, "complete"}};
const TApiWord kBadSectorCmd[] = {{NET_BADSECTOR_CMD_PAUSE, "pause"}, {NET_BADSECTOR_CMD_CONTINUE, "continue"}};
// "pause" is also a command word in kBadSectorCmd, with a code of its own, so a state must not be
// looked up in the command table or the other way round.
const TApiWord kBadSectorState[] = {{NET_BADSECTOR_NO_RUN, "no_run"},
                                    {NET_BADSECTOR_RUNNING, "running"},
                                    {NET_BADSECTOR_PAUSE, "pause"},
                                    {NET_BADSECTOR_ERROR, "error"},
                                    {NET_BADSECTOR_FINISH, "finish"}};
const TApiWord kRecover[] = {{NET_RECOVER_NO, "no"}, {NET_RECOVER_ALL, "all"}};
const TApiWord kAutoMaint[] = {{NET_AUTOMAINT_DISABLE, "disable"},
                               {NET_AUTOMAINT_BYDATE, "bydate"},
                               {NET_AUTOMAINT_BYWEEK, "byweek"},
                               {NET_AUTOMAINT_BYMONTH, "bymonth"}};

}  // namespace

// A const object at namespace scope is local to its file in C++. The extern declarations in
// maintxml.h give these external linkage, so dropping that include would break the link of the
// other files.
const CApiWords kExDiskTypeWords(kExDiskType);
const CApiWords kSmartResultWords(kSmartResult);
const CApiWords kSmartAttrStatusWords(kSmartAttrStatus);
const CApiWords kBadSectorScopeWords(kBadSectorScope);
const CApiWords kBadSectorCmdWords(kBadSectorCmd);
const CApiWords kBadSectorStateWords(kBadSectorState);
const CApiWords kRecoverWords(kRecover);
const CApiWords kAutoMaintWords(kAutoMaint);

// A null second member goes with a request that has no body of its own; the NET_ function then
// hands Get a parser and no builder.
const TApiOp kOpGetExDisks = {"/nvrcgi/disk/GetExDisks", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSmartTest = {"/nvrcgi/disk/SmartTest", "SmartTestReq", MEMTYPE_40K, nullptr};
const TApiOp kOpGetDiskGeoInfo = {"/nvrcgi/disk/GetDiskGeoInfo", "GetDiskGeoInfoReq", MEMTYPE_1K, nullptr};
const TApiOp kOpBadSectorGetTask = {"/nvrcgi/disk/BadSectorTest/GetTask", nullptr, MEMTYPE_1K, nullptr};
// The path says BadSectorTest and the request root BadSectTest. Both go out as spelled here, so do
// not align them.
const TApiOp kOpBadSectorCreate = {"/nvrcgi/disk/BadSectorTest/Create", "BadSectTestCreateReq", MEMTYPE_1K, nullptr};
const TApiOp kOpBadSectorCtrl = {"/nvrcgi/disk/BadSectorTest/TaskCtrl", "BadSectTestTaskCtrlReq", MEMTYPE_1K,
                                 nullptr};
const TApiOp kOpBadSectorStop = {"/nvrcgi/disk/BadSectorTest/Stop", "BadSectTestStopReq", MEMTYPE_1K, nullptr};
// Each result request asks for 50 sectors (MAINT_BAD_SECTOR_NEED), and this operation has a larger
// size class than the 1K of the other bad-sector ones.
const TApiOp kOpBadSectorResult = {"/nvrcgi/disk/BadSectorTest/Result", "BadSectTestResultReq", MEMTYPE_40K,
                                   nullptr};
const TApiOp kOpConfigExport = {"/nvrcgi/system/ConfigExport", "ConfigExportReq", MEMTYPE_1K, nullptr};
const TApiOp kOpConfigImport = {"/nvrcgi/system/ConfigImport", "ConfigImportReq", MEMTYPE_1K, nullptr};
const TApiOp kOpUpgradePrepare = {"/nvrcgi/system/Upgrade/Prepare", "UpgradePrepareReq", MEMTYPE_4K, nullptr};
const TApiOp kOpUpgradeState = {"/nvrcgi/system/Upgrade/State", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpFactoryDef = {"/nvrcgi/system/FactoryDef", "FactoryDefReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetRecoveryInfo = {"/nvrcgi/system/GetRecoveryInfo", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetAutoMaintain = {"/nvrcgi/system/GetAutoMaintainCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetAutoMaintain = {"/nvrcgi/system/SetAutoMaintainCfg", "SetAutoMaintainCfgReq", MEMTYPE_1K,
                                   nullptr};
