// The address cache "Tarnwick.addresses" and the run markers
// "Tarnwick.addresses.<process id>.run" of sessions that run on found
// addresses. Both lie in the game's working folder (`folder`, empty for the
// current folder, else ending in a separator).
#pragma once

#include <cstdint>
#include <string>

#include "core/game/addresses.h"

namespace ashen::game {

// Stands for the table of names and patterns; must change with any change of
// a name or a pattern row, so that caches and markers of another table are
// not taken for this one's.
inline constexpr uint32_t kTableFingerprint = 0xD6D1CAA1;

inline constexpr const char* kCacheName = "Tarnwick.addresses";
inline constexpr const char* kMarkerPrefix = "Tarnwick.addresses.";
inline constexpr const char* kMarkerSuffix = ".run";

// "stamp %08X base %08X table %08X": the identity line of an executable.
std::string AddressStampLine(uint32_t stamp, uint32_t base);

// The 118 values of a cache that belongs to `identity`; false when there is
// none or it is damaged or foreign (it is then ignored as a whole).
bool ReadAddressCache(const std::string& folder, const std::string& identity, AddressValues& values);
// Writes the cache through a temporary file of this process; failures are silent.
void WriteAddressCache(const std::string& folder, uint32_t processId, const std::string& identity,
                       const AddressValues& values);

// Looks at the run markers: deletes those of other builds or tables, leaves
// those of live games of the same executable, and answers true (with its error
// line logged) when one shows that a session on this executable did not end
// as it should.
bool FindLeftoverRunMarker(const std::string& folder, uint32_t processId, const std::string& executablePath,
                           const std::string& identity);
// Makes this session's marker; it is noted as made even when the file could
// not be created.
void MakeRunMarker(const std::string& folder, uint32_t processId, const std::string& identity);

// The session's end: deletes the marker when one was made (once).
void DeleteRunMarker();
// A crash was noted: the marker must outlive the process.
void KeepRunMarker();
// The process ends: deletes the marker unless a crash kept it.
void DeleteRunMarkerAtExit();

namespace detail {
// Forgets the session's marker without touching the file, as a new load of
// the library starts. For tests.
void ForgetRunMarker();
}  // namespace detail

}  // namespace ashen::game
