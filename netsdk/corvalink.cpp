// libcorvalink.so holds corvalink_static whole; its exports are the calls
// marked NET_API (and the platform's ULX_API) in that library.
