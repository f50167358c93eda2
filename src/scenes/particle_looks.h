#pragma once
// The particle effects' looks as data (content/effects/particles.json):
//
//   {"looks": {"TyreSmoke": {"maxParticles": 160, "lifetime": [1.1, 1.8], "speed": [0.3, 1.2],
//              "direction": [0, 1, 0], "size": [0.6, 2.4], "colorStart": [r, g, b, a],
//              "tints": "confetti", "shape": "soft", "space": "world", ...}, ...},
//    "palettes": {"confetti": [[r, g, b], ...]}}
//
// A look's fields are eng::ParticleSettings' (pairs for the min/max and start/end ones); "tints"
// is a list of colours or the name of a palette. Every field is checked: a look with a bad field
// is left out, named with its field in the messages ("content/effects/particles.json:
// looks.Sparks.spread: 400 is out of range (0..180)"), and the others load.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/particles.h"

namespace scenes {

struct ParticleLooks {
  std::map<std::string, eng::ParticleSettings, std::less<>> looks;
};

std::string DefaultParticleLooksPath();

// The looks the game's effects use (each must be in the shipped file).
const std::vector<std::string>& ParticleLookNames();

// Reads a looks file. Returns false when anything was wrong (the messages in `errors`); the
// sound looks are in `out` all the same. Never throws.
bool LoadParticleLooksText(std::string_view text, std::string_view source, ParticleLooks* out,
                           std::vector<std::string>* errors);
bool LoadParticleLooks(const std::string& path, ParticleLooks* out,
                       std::vector<std::string>* errors);

// Look `name` of the shipped file, which is read on first use and again when it has changed
// (its problems are logged then). A look the file lacks or refused shows nothing: no
// particles, and one warning.
eng::ParticleSettings ParticleLook(std::string_view name);

}  // namespace scenes
