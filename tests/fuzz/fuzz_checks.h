// The checks behind the fuzz targets. Each takes one input of arbitrary
// bytes, drives the engine with it and aborts with a message on the first
// broken invariant. The fuzz targets call them under libFuzzer; the replay
// runner calls them on the committed corpus and regression inputs in the
// normal build.
#ifndef DOVI_TESTS_FUZZ_FUZZ_CHECKS_H
#define DOVI_TESTS_FUZZ_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdint>

namespace dovi_fuzz {

// Bytes 0 and 1 choose the settings (see SettingsFromBytes in the source);
// the rest is the log. Runs the whole analysis, checks the poster table and
// the report, checks the text-mode view of the log against a plain model,
// and, when byte 1 has its top bit set, runs again comparing with the first
// report and checks that it read back.
void CheckReadingLoop(const uint8_t* data, size_t size);

// Bytes 0 and 1 choose the settings; the rest is the previous report of a
// run over a small fixed log.
void CheckPrevReader(const uint8_t* data, size_t size);

// A poster table, a previous table and settings built from the input,
// written as a report and read back as a previous report.
void CheckRoundTrip(const uint8_t* data, size_t size);

// Bytes 0 and 1 choose the settings, bit 7 of byte 1 a comparison; the
// rest describes a few posters whose IDs and handles are any bytes, and
// their previous rows. Every export of that table must keep its form's
// rules and hold the same texts and numbers as the others.
void CheckExports(const uint8_t* data, size_t size);

// The input is an aliases file: read as a model of its rules reads it,
// the same fault at the same line, or the same ID booked for every ID it
// names and for the input's bytes taken as IDs, and the same rules left
// unmatched by a part of them.
void CheckAliases(const uint8_t* data, size_t size);

// Byte 0 chooses gzip or xz and the pieces its source reads, byte 1 the
// reads made of it; the rest is the compressed data. The source gives what
// the library decodes from the whole data at once, or fails where it
// fails; gzip's reading agrees with gzread's where the source reads.
void CheckCompressedSources(const uint8_t* data, size_t size);

// Shown with a failure, to tell which input failed.
void SetInputName(const char* name);

}  // namespace dovi_fuzz

#endif  // DOVI_TESTS_FUZZ_FUZZ_CHECKS_H
