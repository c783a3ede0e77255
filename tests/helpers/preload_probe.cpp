/* A preloaded library that does nothing: its mapping is what the tests look for. */
extern "C" int quorvane_preload_probe(void) { return 68; }
