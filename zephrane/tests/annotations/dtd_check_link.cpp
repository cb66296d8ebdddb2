// The document-type validation helper of the element tests, compiled into this program too.
#include "elements/dtd_check.cpp"  // NOLINT(bugprone-suspicious-include)
