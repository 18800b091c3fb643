#pragma once

// The C library reads the local time zone again on every local-time conversion while TZ is
// unset (glibc checks /etc/localtime each time: about 2.5 µs a date). pin() names the system's
// zone file in TZ when TZ is unset, so the zone is read once; the zone itself stays the same.
// Call it first in main(), before any thread starts.
namespace LocalTimeZone {
void pin();
}
