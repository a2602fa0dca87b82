// Base of the slice encoder for the explicit weighted-prediction analysis. This encoder does not
// estimate weights yet (the configuration checks refuse weighted prediction), so the base holds
// no state and the slice encoder never calls into it.
#pragma once

class WeightPredAnalysis
{
};
