// not_a_decompressor.cpp - a loadable library without the export _UnZIP.
extern "C" __attribute__((visibility("default"))) int NotUnZip(void) { return 1; }
