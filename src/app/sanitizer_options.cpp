// Defaults for sanitizer builds of the application (ASAN_OPTIONS still overrides them).
// The Chromium code inside Qt WebEngine 6.4 frees some of its objects through a base type with
// sized delete; AddressSanitizer reports that as new-delete-type-mismatch when a page is torn
// down. The fault is in that library, not in our code, and would end every sanitized run at exit.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
