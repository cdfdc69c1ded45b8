// libmediastowdll.so holds mediafile_static whole; its exports are the calls of
// mediastowdll.h, the debug commands and the platform's ULX_API calls, as
// mediastowdll.map lists them.
