// librendix.so holds the engine's static libraries whole; its exports are the
// calls marked RDX_API, the members of the classes marked RDX_CLASS and the
// platform's ULX_API calls, as rendix.map lists them.
