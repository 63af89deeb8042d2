#pragma once

// What the processor offers beyond the x86-64 base, which always has SSE2;
// false on other machines. Each is read once from the C library's feature
// table, not the compiler's: that one is filled by a constructor of its own
// at every start, and each CPUID it issues is a trap to the hypervisor on a
// virtual machine.
bool processorHasPopcnt();
bool processorHasSsse3();
bool processorHasAvx2();
