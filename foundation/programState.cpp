// The program state.
#include "foundation/programState.h"

// The one shared instance; each field starts with the value given in its declaration.
ProgramState state;

// Assigns a freshly built object. The non-owning pointers are set to null without deleting what
// they pointed to, and both registries are emptied.
void resetProgramState() { state = ProgramState(); }

const std::array<ProgramState::PfadKey, 16>& ProgramState::pfadKeys()
{
    // Built once on the first call. Each row pairs a settings key with a pointer to its member, so
    // konfigLaden and konfigSichern can loop over all 16 folders; the row order is the order in
    // which they are written.
    static const std::array<PfadKey, 16> keys = {{
        {"PfadAnalyse", &ProgramState::gcPfadAnalyse},
        {"PfadGitter", &ProgramState::gcPfadGitter},
        {"PfadPoly", &ProgramState::gcPfadPoly},
        {"PfadShift", &ProgramState::gcPfadShift},
        {"PfadAsciiAsc", &ProgramState::gcPfadAsciiAsc},
        {"PfadAsciiBin", &ProgramState::gcPfadAsciiBin},
        {"PfadBinaryBin", &ProgramState::gcPfadBinaryBin},
        {"PfadBinaryAsc", &ProgramState::gcPfadBinaryAsc},
        {"PfadExtractAkt", &ProgramState::gcPfadExtractAkt},
        {"PfadExtractNew", &ProgramState::gcPfadExtractNew},
        {"PfadExportQuell", &ProgramState::gcPfadExportQuell},
        {"PfadExportZiel", &ProgramState::gcPfadExportZiel},
        {"PfadImportQuell", &ProgramState::gcPfadImportQuell},
        {"PfadImportZiel", &ProgramState::gcPfadImportZiel},
        {"PfadAusgabe", &ProgramState::gcPfadAusgabe},
        {"PfadProto", &ProgramState::gcPfadProto},
    }};
    return keys;
}
