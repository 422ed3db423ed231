/*
 * Gathers the seam connections of the editor and the layer classes into one call, the editor's
 * first.
 */
#include "layers/LayersSeams.h"

#include "editor/EditorSeams.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"

void LayersSeams::connect()
{
    EditorSeams::connect();
    CUserParaConfig::connectSeams();
    LayerParameter::connectSeams();
    CStatusIO::connectSeams();
}
