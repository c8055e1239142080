// The model, compiled apart from the fuzz target and without its coverage
// instrumentation: it is the reference, not what is under test, and its
// comparisons would only cost the fuzzer time.

#include "model.hpp"

#include <string>

model::Run model_run(const std::string &text) {
  return model::run(text.data(), text.size());
}
