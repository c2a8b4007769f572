// The fuzzed sessions run in a scratch folder that is thrown away: whether
// their files reach the disk is not what is tested, and a flush per commit
// would make each input take hundreds of times longer. The program's calls
// resolve to these in the fuzz programs alone.
//
// This file is compiled into each fuzz program itself, not into a library:
// the linker takes a library's object only when the program needs another
// of its symbols, and a target that used nothing else of it would call the
// C library's fsync.
extern "C" int fsync(int) {
  return 0;
}
extern "C" int fdatasync(int) {
  return 0;
}
