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

#endif
