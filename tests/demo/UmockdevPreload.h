#pragma once
// umockdev reaches a program's device calls only when it is preloaded from the start: a
// program that plays hardware in its own process starts itself again with it.

// Returns when the preload is in place; otherwise runs this program again with it (argv as
// given) and never returns.
void EnsureUmockdevPreloaded(char** argv);
