#pragma once
// How much working memory the program can still obtain: the smaller of what
// the system reports as available and what the soft address-space and data
// limits of the process still allow.

#include <cstddef>
#include <string_view>

// What the measurement is made of; a limit or figure that is not known or not
// set does not restrict the result.
struct MemoryFacts {
    bool system_known = false;
    std::size_t system_available = 0;  // MemAvailable, bytes
    bool address_space_limited = false;
    std::size_t address_space_limit = 0;  // soft RLIMIT_AS
    std::size_t address_space_used = 0;   // VmSize
    bool data_limited = false;
    std::size_t data_limit = 0;  // soft RLIMIT_DATA
    std::size_t data_used = 0;   // VmData
};

// The available bytes that follow from the facts (0 when a limit is already
// used up; the largest size_t when nothing at all is known).
std::size_t available_from_facts(const MemoryFacts& facts);

// The facts of this process now.
MemoryFacts current_memory_facts();

// available_from_facts(current_memory_facts()), with the free physical pages
// standing in when the system's figure cannot be read. (What the process uses
// is read only when a limit is set: it counts against nothing else.)
std::size_t available_memory_bytes();

// The value of a "Key:   1234 kB" line of /proc/meminfo or /proc/self/status,
// in bytes; false when the key is absent or its value is not a number.
bool parse_kilobyte_field(std::string_view text, std::string_view key, std::size_t& bytes);
