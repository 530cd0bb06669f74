// Hides a value from the optimiser, so that a test can do what the compiler would otherwise see through:
// write past a buffer, or free a block that it could prove unused.
#pragma once

template <typename Value>
[[gnu::noinline]] Value opaque(Value value) {
    asm volatile("" : "+r"(value));
    return value;
}
