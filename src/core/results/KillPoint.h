// Chosen instants for tests of what a kill leaves behind. When the
// environment variable ZELV_TEST_KILL_AT names a point ("block-pending"), or
// a point and a count ("block-written:3", its third passing), the program
// ends there at once, as SIGKILL would end it: no destructor, no atexit
// handler, no buffer flushed. Without the variable a point costs a test of
// one flag.
#pragma once

void killPoint(const char* point);
