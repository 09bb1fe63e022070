#pragma once
// "history": the update history of the store, as text or JSON, on standard output.

// The exit code: 0, or 1 when the store cannot be read.
int PrintHistory(bool json, int limit);
