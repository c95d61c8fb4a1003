/*
 * Turns the text a store keeps into booleans, integers and floats and back, with the derived
 * store's Get and Set doing the storage. The getters ask Get with an empty default, so an absent
 * key and an empty value both end in the caller's default.
 */
#include "core/settings_store.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace qst {
namespace {

bool IsOneOf(const std::string& text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

}  // namespace

bool SettingsStore::GetBool(std::string_view key, bool default_value) const {
  const std::string text = Get(key, "");
  if (text.empty()) return default_value;
  // The true words are tested first, so a store whose two words are equal reads them as true.
  if (text == true_word || IsOneOf(text, {"1", "on", "yes", "true"})) return true;
  if (text == false_word || IsOneOf(text, {"0", "off", "no", "false"})) return false;
  return default_value;
}

int SettingsStore::GetInt(std::string_view key, int default_value) const {
  const std::string text = Get(key, "");
  const char* start = text.c_str();
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  if (end == start) return default_value;
  // Where long is wider than int, 3000000000 is cut to INT_MAX here; where it is not, strtol has
  // saturated already and neither test fires.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float SettingsStore::GetFloat(std::string_view key, float default_value) const {
  const std::string text = Get(key, "");
  const char* start = text.c_str();
  char* end = nullptr;
  float value = std::strtof(start, &end);
  return end == start ? default_value : value;
}

void SettingsStore::SetBool(std::string_view key, bool value) { Set(key, value ? true_word : false_word); }

void SettingsStore::SetFloat(std::string_view key, float value, int decimals) {
  const double wide = value;
  // The first call only measures: 0.5 with two decimals gives 4, the buffer takes 5 for the
  // terminating NUL, and the resize drops that NUL again before Set.
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, wide);
  if (size <= 0) return;  // a number has at least one digit
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, wide);
  text.resize(static_cast<std::size_t>(size));
  Set(key, std::move(text));
}

}  // namespace qst
