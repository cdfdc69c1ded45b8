/* Result codes of corvalink's exported calls. */
#ifndef NETSDK_NETSDKERRNO_H
#define NETSDK_NETSDKERRNO_H

#define NET_OK 0

/* The recorder's own status codes that the SDK hands back. */
#define ERR_NET_UPGRADE_PREPARE_OK 1
#define ERR_NET_ISUPGRADE 7
#define ERR_NET_ALREADY_LOGIN 10
#define ERR_NET_UNKNOW 201
#define ERR_NET_NO_POWER 206 /* the user lacks the right */
#define ERR_NET_PASS_ERR 204
#define ERR_NET_AUTHID_ERR 205
#define ERR_NET_URL_NO_SUPPORT 210
#define ERR_NET_NOT_FOUND 235 /* the recorder has no such thing (an event list, say) */
#define ERR_NET_USER_BANNED 231
#define ERR_NET_USER_DISABLED 239
#define ERR_NET_NO_GROUP_EXCLUSIVE_USER 245
#define ERR_NET_EXCLUSIVE_USER_ALREADY_LOGIN 246
#define ERR_NET_USER_INEXIST 1201
#define ERR_NET_USER_PASS_OVERTIME 1220
#define ERR_NET_USER_LOG_TASK_BUSY 1301           /* the log task is busy */
#define ERR_NET_USER_LOG_TASK_ID_UNAVAILABLE 1302 /* invalid log task id */

/* The recorder's disk manager. */
#define ERR_NET_DM 1800                                         /* HDD-related Error */
#define ERR_NET_DM_DISK_ID_INVALID 1801                         /* Invalid HDD ID */
#define ERR_NET_DM_DISK_IN_USE 1802                             /* HDD in Use */
#define ERR_NET_DM_NET_DISK_NAME_TOO_LONG 1803                  /* HDD Name Too Long */
#define ERR_NET_DM_FUNCTION_NOT_SUPPORT 1804                    /* Function Not Supported */
#define ERR_NET_DM_DISK_USED_BY_RP 1805                         /* HDD in Use */
#define ERR_NET_DM_DISK_USED_BY_RP_PLY 1806                     /* Playing Back */
#define ERR_NET_DM_DISK_USED_BY_RP_DLD 1807                     /* Downloading */
#define ERR_NET_DM_DISK_UMOUNT_PART_ERR 1808                    /* Uninstalling Failed */
#define ERR_NET_DM_DISK_FORMAT_PART_ERR 1809                    /* Formatting Failed */
#define ERR_NET_DM_DISK_CHG_CALLBACK_FULL 1810                  /* Full HDD */
#define ERR_NET_DM_DISK_EXPCPTION_FORBID_OPERATION 1811         /* Operation Forbidden Due to HDD Exception */
#define ERR_NET_DM_DISK_EXTERNAL_DISK_LIMIT 1812                /* Upper Limit for Number of External Storage Units Reached */
#define ERR_NET_DM_DISK_BAD_SECTOR_CHECK_NO_TASKID 1813         /* Upper Limit for Number of Bad Sector Detection Tasks Reached */
#define ERR_NET_DM_DISK_DISK_FS_TYPE_FAILD 1814                 /* Incorrect HDD Format */
#define ERR_NET_DM_DISK_RAID_HOTBACKUP_DISK_SIZE_ERROR 1815     /* Small Capacity of Hot Backup HDD */
#define ERR_NET_DM_DISK_SET_QUTOA_SIZE_OVER_ALL_DISK_SIZE 1816  /* Quota Size Greater than Total HDD Capacity */
#define ERR_NET_DM_DISK_RAID_DELING 1817                        /* Deleting RAID */
#define ERR_NET_DM_DISK_RAID_CREATING 1818                      /* Creating RAID */
#define ERR_NET_DM_DISK_JUST_SUP_ONE_SMART_DISK 1820            /* Only one smart HDD is supported. */
#define ERR_NVR_DM_DISK_SEARCH_TASK_FULL 1821                   /* Search Task Full */

/* The SDK's own codes. */
#define ERR_NET_INIT_FAILED 6000
#define ERR_NET_INVALID_HANDLE 6001
#define ERR_NET_INVALID_PARAM 6002
#define ERR_NET_PARSE_FAILED 6003
#define ERR_NET_CREATE_HANDLE_FAILED 6004
#define ERR_NET_ALLOC_MEM_FAILED 6005
#define ERR_NET_SOCKET_OPT_FAILED 6006
#define ERR_NET_CONNECT_FAILED 6007
#define ERR_NET_CONNECT_CLOSED 6008
#define ERR_NET_SEND_FAILED 6009
#define ERR_NET_RECV_FAILED 6010
#define ERR_NET_SEND_TIMEOUT 6011
#define ERR_NET_RECV_TIMEOUT 6012
#define ERR_NET_SEND_OUT_MEM 6013
#define ERR_NET_RECV_OUT_MEM 6014
#define ERR_NET_CREATE_SSL_FAILED 6015
#define ERR_NET_HANDLE_NOT_IPC 6016
/* The call behind an asynchronous job is not part of this build. */
#define ERR_NET_CALL_NOT_BUILT 6017

/* Maintenance: the recorder's codes of its upgrades and configuration files (its disk codes are with the disk manager's above). */
#define ERR_NET_CHECK_ERR 216
#define ERR_NET_FILE_ERR 217
#define ERR_NET_UPGRADE_FAILURE 218
#define ERR_NET_EXPORTING_CFG 1022
#define ERR_NET_CFG_INPORT_CFG_CRC_FAILED 2009
#define ERR_NET_UPGRADE_VER_ERR 2400

/* Monitor outputs: the recorder could not bind a channel's stream to a window, or not take it away. */
#define ERR_NET_MPU_BIND_FAILED 1609
#define ERR_NET_MPU_UNBIND_FAILED 1610

#endif
