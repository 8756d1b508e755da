// The allocation every class object of the main program goes through.
#pragma once

#include <cstddef>

// Zero-filled memory from the wrapper's heap; shortage raises 406 (retryable).
void* Object_New(std::size_t size);
void Object_Delete(void* p);
