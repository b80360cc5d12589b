// Compiled by check_wrapped_headers.cmake with the header to try in SORVANE_PROBE_HEADER.
#include SORVANE_PROBE_HEADER
