#pragma once
// The program's texts in a language a test chooses rather than the desktop, from the
// catalogues the build compiled.

// Sets the translations of the process to language ("de"); wxTranslations::Set(nullptr)
// brings English back.
void UseLanguage(const char* language);
