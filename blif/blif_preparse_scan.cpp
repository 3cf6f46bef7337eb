#include "blif/blif_preparse_scan.h"

#include <iostream>

#include "blif/blif_messages.h"

namespace {

enum preparse_state {
  kStart = 0,
  kModel = 1,
  kInputs = 2,
  kOutputs = 3,
  kNames = 4,
  kLatch = 5,
  kEnd = 6
};

enum keyword { kwModel, kwInputs, kwOutputs, kwNames, kwLatch, kwEnd, kwOther };

keyword classify(const std::string& word) {
  if (word == ".model") return kwModel;
  if (word == ".inputs") return kwInputs;
  if (word == ".outputs") return kwOutputs;
  if (word == ".names") return kwNames;
  if (word == ".latch") return kwLatch;
  if (word == ".end") return kwEnd;
  return kwOther;
}

// Keeps `word` unchanged when no further word is found, so that the last word
// of the stream is handled once more by the step that meets the end.
void read_word(std::istream& in, std::string& word) {
  std::string next;
  if (in >> next) word = next;
}

bool cube_like(const std::string& word) {
  return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-');
}

}  // namespace

blif_signal_sets blif_preparse_scan(std::istream& in) {
  blif_signal_sets sets;
  preparse_state state = kStart;
  std::string word;
  // A failed stream never reaches its end: stop on failure as well.
  while (!in.eof() && !in.fail()) {
    read_word(in, word);
    if (word == "\\") read_word(in, word);
    const keyword kw = classify(word);
    switch (state) {
      case kStart:
        if (kw == kwModel) state = kModel;
        break;
      case kModel:
        if (kw == kwInputs) state = kInputs;
        else if (kw == kwOutputs) state = kOutputs;
        else if (kw == kwNames) state = kNames;
        else if (kw == kwLatch) state = kLatch;
        else if (kw == kwEnd) state = kEnd;
        break;
      case kInputs:
        if (kw == kwOutputs) state = kOutputs;
        else if (kw == kwNames) state = kNames;
        else if (kw == kwLatch) state = kLatch;
        else if (kw == kwEnd) state = kEnd;
        else sets.inputs.insert(word);
        break;
      case kOutputs:
        if (kw == kwNames) state = kNames;
        else if (kw == kwLatch) state = kLatch;
        else if (kw == kwEnd) state = kEnd;
        else sets.outputs.insert(word);
        break;
      case kNames:
        if (kw == kwNames) break;
        if (kw == kwLatch) state = kLatch;
        else if (kw == kwEnd) state = kEnd;
        else if (!cube_like(word) && !sets.inputs.count(word) && !sets.outputs.count(word) &&
                 !sets.states.count(word))
          sets.locals.insert(word);
        break;
      case kLatch:
        if (kw == kwNames) {
          state = kNames;
        } else if (kw == kwEnd) {
          state = kEnd;
        } else {
          // The latch input, then its output and its initial value, taken as
          // they come (a lone backslash is a word here).
          sets.next_states.insert(word);
          sets.next_state_list.push_back(word);
          read_word(in, word);
          sets.states.insert(word);
          sets.state_list.push_back(word);
          read_word(in, word);
          state = kNames;
        }
        break;
      case kEnd:
        std::cerr << blif_messages::kPreparsing << std::endl;
        break;
    }
  }
  for (const std::string& s : sets.states) sets.locals.erase(s);
  for (const std::string& s : sets.next_states) sets.locals.erase(s);
  return sets;
}
