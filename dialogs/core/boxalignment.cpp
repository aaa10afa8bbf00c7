#include "dialogs/core/boxalignment.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"
#include "dialogs/core/designvalues.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/group.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"

namespace trevum {

// clang-format off
const std::array<TClosedBoxQ, 9> CLOSED_BOX_Q_TABLE = {{
    {0.5, "Q=0.5,  Critically damped"},
    {0.577, "Q=0.577 Bessel, max flat delay resp."},
    {0.707, "Q=0.707 Butterworth, max flat amplitude resp."},
    {0.8, "Q=0.8   Equal ripple resp"},
    {0.9, "Q=0.9   Chebychev, equal ripple resp."},
    {1.0, "Q=1.0   Chebychev, equal ripple resp."},
    {1.1, "Q=1.1   Chebychev, equal ripple resp."},
    {1.2, "Q=1.2   Chebychev, equal ripple resp."},
    {1.5, "Q=1.5   Chebychev, equal ripple resp."},
}};

// The rows between every tenth one follow the vented-box response with the
// box's leakage loss as the column's Q (tests/data/box_alignment_reference.py).
const std::array<std::array<double, BOX_Q_CHOICES>, 51> SBB4_ALPHA_TABLE = {{
    {{5.4444, 5.898, 6.0844}},  // 0.20
    {{4.9031, 5.3339, 5.5113}},  // 0.21
    {{4.4355, 4.8457, 5.0149}},  // 0.22
    {{4.029, 4.4204, 4.5821}},  // 0.23
    {{3.6736, 4.0478, 4.2025}},  // 0.24
    {{3.3611, 3.7194, 3.8678}},  // 0.25
    {{3.085, 3.4286, 3.5711}},  // 0.26
    {{2.8398, 3.1699, 3.307}},  // 0.27
    {{2.6213, 2.9388, 3.0708}},  // 0.28
    {{2.4257, 2.7314, 2.8588}},  // 0.29
    {{2.25, 2.5448, 2.6678}},  // 0.30
    {{2.0916, 2.3761, 2.495}},  // 0.31
    {{1.9484, 2.2233, 2.3384}},  // 0.32
    {{1.8184, 2.0843, 2.1958}},  // 0.33
    {{1.7002, 1.9576, 2.0657}},  // 0.34
    {{1.5924, 1.8418, 1.9467}},  // 0.35
    {{1.4938, 1.7357, 1.8375}},  // 0.36
    {{1.4035, 1.6382, 1.7372}},  // 0.37
    {{1.3205, 1.5484, 1.6447}},  // 0.38
    {{1.2441, 1.4656, 1.5593}},  // 0.39
    {{1.1736, 1.389, 1.4803}},  // 0.40
    {{1.1085, 1.3181, 1.407}},  // 0.41
    {{1.0482, 1.2523, 1.339}},  // 0.42
    {{0.9923, 1.1911, 1.2757}},  // 0.43
    {{0.9403, 1.1341, 1.2167}},  // 0.44
    {{0.892, 1.0809, 1.1616}},  // 0.45
    {{0.8469, 1.0313, 1.1101}},  // 0.46
    {{0.8049, 0.9849, 1.0619}},  // 0.47
    {{0.7656, 0.9414, 1.0167}},  // 0.48
    {{0.7289, 0.9006, 0.9743}},  // 0.49
    {{0.6944, 0.8622, 0.9344}},  // 0.50
    {{0.6621, 0.8262, 0.8969}},  // 0.51
    {{0.6318, 0.7923, 0.8616}},  // 0.52
    {{0.6033, 0.7603, 0.8282}},  // 0.53
    {{0.5765, 0.7302, 0.7967}},  // 0.54
    {{0.5512, 0.7017, 0.767}},  // 0.55
    {{0.5274, 0.6747, 0.7388}},  // 0.56
    {{0.5048, 0.6493, 0.7121}},  // 0.57
    {{0.4836, 0.6251, 0.6868}},  // 0.58
    {{0.4635, 0.6022, 0.6628}},  // 0.59
    {{0.4444, 0.5805, 0.64}},  // 0.60
    {{0.4264, 0.5599, 0.6183}},  // 0.61
    {{0.4093, 0.5403, 0.5977}},  // 0.62
    {{0.3931, 0.5216, 0.5781}},  // 0.63
    {{0.3777, 0.5038, 0.5594}},  // 0.64
    {{0.3631, 0.4869, 0.5415}},  // 0.65
    {{0.3492, 0.4708, 0.5245}},  // 0.66
    {{0.3359, 0.4554, 0.5083}},  // 0.67
    {{0.3233, 0.4407, 0.4927}},  // 0.68
    {{0.3113, 0.4267, 0.4779}},  // 0.69
    {{0.2999, 0.4144, 0.4637}},  // 0.70
}};

const std::array<std::array<THAlpha, BOX_Q_CHOICES>, 47> QB3_TABLE = {{
    {{{4.3303, 31.2904}, {3.8416, 34.3925}, {3.6841, 35.4793}}},  // 0.10
    {{{3.9371, 25.6824}, {3.4947, 28.2341}, {3.3494, 29.1287}}},  // 0.11
    {{{3.6096, 21.4169}, {3.2058, 23.55}, {3.0732, 24.2984}}},  // 0.12
    {{{3.3325, 18.0974}, {2.9615, 19.9046}, {2.8398, 20.5392}}},  // 0.13
    {{{3.095, 15.4635}, {2.7524, 17.012}, {2.64, 17.5563}}},  // 0.14
    {{{2.8892, 13.3385}, {2.5712, 14.6784}, {2.467, 15.1498}}},  // 0.15
    {{{2.7092, 11.5994}, {2.4129, 12.7685}, {2.3158, 13.1802}}},  // 0.16
    {{{2.5504, 10.1581}, {2.2734, 11.1855}, {2.1826, 11.5478}}},  // 0.17
    {{{2.4092, 8.9502}, {2.1495, 9.8589}, {2.0644, 10.1797}}},  // 0.18
    {{{2.283, 7.928}, {2.0388, 8.7361}, {1.9589, 9.0218}}},  // 0.19
    {{{2.1694, 7.0552}, {1.9393, 7.7775}, {1.864, 8.0331}}},  // 0.20
    {{{2.0666, 6.3041}, {1.8494, 6.9524}, {1.7784, 7.1822}}},  // 0.21
    {{{1.9733, 5.6531}, {1.7678, 6.2372}, {1.7007, 6.4446}}},  // 0.22
    {{{1.8881, 5.0851}, {1.6935, 5.6132}, {1.6299, 5.801}}},  // 0.23
    {{{1.81, 4.5866}, {1.6254, 5.0655}, {1.5652, 5.2361}}},  // 0.24
    {{{1.7381, 4.1467}, {1.5629, 4.5822}, {1.5058, 4.7375}}},  // 0.25
    {{{1.6719, 3.7566}, {1.5054, 4.1535}, {1.4512, 4.2952}}},  // 0.26
    {{{1.6105, 3.409}, {1.4522, 3.7714}, {1.4007, 3.9011}}},  // 0.27
    {{{1.5536, 3.098}, {1.4029, 3.4295}, {1.354, 3.5484}}},  // 0.28
    {{{1.5006, 2.8186}, {1.3571, 3.1223}, {1.3106, 3.2314}}},  // 0.29
    {{{1.4512, 2.5666}, {1.3145, 2.8421}, {1.2703, 2.9455}}},  // 0.30
    {{{1.405, 2.3386}, {1.2748, 2.5944}, {1.2327, 2.6867}}},  // 0.31
    {{{1.3617, 2.1317}, {1.2376, 2.3667}, {1.1976, 2.4517}}},  // 0.32
    {{{1.321, 1.9432}, {1.2028, 2.1593}, {1.1648, 2.2376}}},  // 0.33
    {{{1.2828, 1.7712}, {1.1702, 1.9699}, {1.1341, 2.042}}},  // 0.34
    {{{1.2467, 1.6136}, {1.1395, 1.7964}, {1.1052, 1.8629}}},  // 0.35
    {{{1.2127, 1.469}, {1.1106, 1.6371}, {1.0781, 1.6983}}},  // 0.36
    {{{1.1806, 1.336}, {1.0834, 1.4905}, {1.0526, 1.5468}}},  // 0.37
    {{{1.1501, 1.2133}, {1.0578, 1.3552}, {1.0286, 1.407}}},  // 0.38
    {{{1.1213, 1.0999}, {1.0335, 1.23}, {1.0059, 1.2777}}},  // 0.39
    {{{1.0939, 0.9949}, {1.0106, 1.1141}, {0.9845, 1.1579}}},  // 0.40
    {{{1.0679, 0.8974}, {0.9889, 1.0065}, {0.9643, 1.0466}}},  // 0.41
    {{{1.0431, 0.8069}, {0.9683, 0.9064}, {0.9452, 0.943}}},  // 0.42
    {{{1.0195, 0.7225}, {0.9488, 0.8131}, {0.9272, 0.8464}}},  // 0.43
    {{{0.997, 0.6439}, {0.9303, 0.726}, {0.9101, 0.7562}}},  // 0.44
    {{{0.9755, 0.5704}, {0.9128, 0.6445}, {0.8939, 0.6719}}},  // 0.45
    {{{0.955, 0.5016}, {0.8961, 0.5682}, {0.8786, 0.5928}}},  // 0.46
    {{{0.9354, 0.4372}, {0.8802, 0.4966}, {0.864, 0.5185}}},  // 0.47
    {{{0.9166, 0.3767}, {0.8651, 0.4294}, {0.8503, 0.4488}}},  // 0.48
    {{{0.8986, 0.3199}, {0.8507, 0.3661}, {0.8373, 0.383}}},  // 0.49
    {{{0.8813, 0.2665}, {0.837, 0.3065}, {0.8249, 0.3211}}},  // 0.50
    {{{0.8647, 0.2161}, {0.824, 0.2503}, {0.8132, 0.2625}}},  // 0.51
    {{{0.8488, 0.1686}, {0.8116, 0.1971}, {0.8021, 0.2072}}},  // 0.52
    {{{0.8336, 0.1238}, {0.7998, 0.1468}, {0.7916, 0.1547}}},  // 0.53
    {{{0.8189, 0.0814}, {0.7886, 0.0992}, {0.7817, 0.105}}},  // 0.54
    {{{0.8047, 0.0413}, {0.7779, 0.054}, {0.7723, 0.0577}}},  // 0.55
    {{{0.7911, 0.0033}, {0.7677, 0.0111}, {0.7635, 0.0128}}},  // 0.56
}};

const std::array<std::array<THAlpha, BOX_Q_CHOICES>, 46> SC4_TABLE = {{
    {{{1.0093, 3.408}, {1.0338, 3.8961}, {1.042, 4.089}}},  // 0.25
    {{{1.0322, 3.2302}, {1.0534, 3.6755}, {1.0601, 3.85}}},  // 0.26
    {{{1.0529, 3.0517}, {1.0703, 3.4551}, {1.0751, 3.6119}}},  // 0.27
    {{{1.0713, 2.8731}, {1.0842, 3.236}, {1.0871, 3.3758}}},  // 0.28
    {{{1.0871, 2.6952}, {1.0951, 3.0193}, {1.0958, 3.1429}}},  // 0.29
    {{{1.1004, 2.5188}, {1.1028, 2.8062}, {1.1011, 2.9147}}},  // 0.30
    {{{1.1109, 2.3447}, {1.1073, 2.5978}, {1.1031, 2.6924}}},  // 0.31
    {{{1.1187, 2.1738}, {1.1086, 2.3952}, {1.1016, 2.4774}}},  // 0.32
    {{{1.1235, 2.0069}, {1.1065, 2.1998}, {1.0966, 2.2711}}},  // 0.33
    {{{1.1255, 1.8448}, {1.1012, 2.0126}, {1.0884, 2.0748}}},  // 0.34
    {{{1.1244, 1.6885}, {1.0926, 1.8347}, {1.0769, 1.8896}}},  // 0.35
    {{{1.1203, 1.5387}, {1.081, 1.6672}, {1.0626, 1.7166}}},  // 0.36
    {{{1.1133, 1.3962}, {1.0667, 1.5109}, {1.0456, 1.5567}}},  // 0.37
    {{{1.1034, 1.2616}, {1.0498, 1.3665}, {1.0265, 1.4104}}},  // 0.38
    {{{1.0909, 1.1357}, {1.0309, 1.2344}, {1.0058, 1.2779}}},  // 0.39
    {{{1.0758, 1.0187}, {1.0103, 1.1146}, {0.984, 1.1591}}},  // 0.40
    {{{1.0586, 0.911}, {0.9886, 1.0071}, {0.9615, 1.0535}}},  // 0.41
    {{{1.0394, 0.8128}, {0.9662, 0.9113}, {0.939, 0.9604}}},  // 0.42
    {{{1.0188, 0.7238}, {0.9436, 0.8266}, {0.9167, 0.8787}}},  // 0.43
    {{{0.997, 0.6439}, {0.9212, 0.7521}, {0.8951, 0.8074}}},  // 0.44
    {{{0.9744, 0.5726}, {0.8992, 0.6868}, {0.8744, 0.7453}}},  // 0.45
    {{{0.9515, 0.5093}, {0.878, 0.6297}, {0.8547, 0.6911}}},  // 0.46
    {{{0.9286, 0.4533}, {0.8578, 0.5798}, {0.8361, 0.6439}}},  // 0.47
    {{{0.9059, 0.404}, {0.8385, 0.5361}, {0.8187, 0.6027}}},  // 0.48
    {{{0.8837, 0.3605}, {0.8203, 0.4978}, {0.8025, 0.5666}}},  // 0.49
    {{{0.8621, 0.3223}, {0.8031, 0.4642}, {0.7873, 0.5349}}},  // 0.50
    {{{0.8412, 0.2885}, {0.787, 0.4345}, {0.7732, 0.5068}}},  // 0.51
    {{{0.8212, 0.2586}, {0.7719, 0.4083}, {0.7601, 0.482}}},  // 0.52
    {{{0.8021, 0.2321}, {0.7578, 0.3849}, {0.7479, 0.4599}}},  // 0.53
    {{{0.7838, 0.2085}, {0.7445, 0.364}, {0.7366, 0.4402}}},  // 0.54
    {{{0.7664, 0.1872}, {0.7321, 0.3453}, {0.726, 0.4225}}},  // 0.55
    {{{0.7499, 0.1681}, {0.7205, 0.3284}, {0.7162, 0.4065}}},  // 0.56
    {{{0.7341, 0.1508}, {0.7096, 0.3131}, {0.707, 0.3921}}},  // 0.57
    {{{0.7192, 0.135}, {0.6993, 0.2992}, {0.6984, 0.3789}}},  // 0.58
    {{{0.7049, 0.1205}, {0.6896, 0.2865}, {0.6903, 0.367}}},  // 0.59
    {{{0.6913, 0.1072}, {0.6805, 0.2749}, {0.6828, 0.356}}},  // 0.60
    {{{0.6784, 0.0948}, {0.6719, 0.2641}, {0.6757, 0.3459}}},  // 0.61
    {{{0.6661, 0.0832}, {0.6638, 0.2542}, {0.669, 0.3366}}},  // 0.62
    {{{0.6543, 0.0724}, {0.6561, 0.2449}, {0.6627, 0.3281}}},  // 0.63
    {{{0.643, 0.0621}, {0.6488, 0.2363}, {0.6567, 0.3201}}},  // 0.64
    {{{0.6322, 0.0524}, {0.6418, 0.2283}, {0.6511, 0.3127}}},  // 0.65
    {{{0.6218, 0.0431}, {0.6352, 0.2208}, {0.6458, 0.3058}}},  // 0.66
    {{{0.6118, 0.0343}, {0.6289, 0.2137}, {0.6408, 0.2994}}},  // 0.67
    {{{0.6022, 0.0258}, {0.6229, 0.2069}, {0.636, 0.2933}}},  // 0.68
    {{{0.593, 0.0175}, {0.6171, 0.2006}, {0.6314, 0.2876}}},  // 0.69
    {{{0.584, 0.0096}, {0.6116, 0.1946}, {0.6271, 0.2823}}},  // 0.70
}};

const std::array<TABRAlignment, 41> ABR_ALIGNMENT_TABLE = {{
    {0.20, 2.1, 8.21},
    {0.21, 2.02, 7.26},
    {0.22, 1.94, 6.38},
    {0.23, 1.88, 5.76},
    {0.24, 1.82, 5.2},
    {0.25, 1.77, 4.76},
    {0.26, 1.73, 4.33},
    {0.27, 1.68, 4.01},
    {0.28, 1.64, 3.65},
    {0.29, 1.59, 3.34},
    {0.30, 1.56, 3.08},
    {0.31, 1.51, 2.78},
    {0.32, 1.48, 2.58},
    {0.33, 1.45, 2.38},
    {0.34, 1.42, 2.2},
    {0.35, 1.39, 2.06},
    {0.36, 1.35, 1.91},
    {0.37, 1.33, 1.8},
    {0.38, 1.3, 1.66},
    {0.39, 1.26, 1.53},
    {0.40, 1.23, 1.41},
    {0.41, 1.21, 1.3},
    {0.42, 1.19, 1.22},
    {0.43, 1.16, 1.12},
    {0.44, 1.13, 1.03},
    {0.45, 1.1, 0.96},
    {0.46, 1.06, 0.87},
    {0.47, 1.03, 0.8},
    {0.48, 1.0, 0.73},
    {0.49, 0.98, 0.69},
    {0.50, 0.95, 0.65},
    {0.51, 0.92, 0.6},
    {0.52, 0.9, 0.55},
    {0.53, 0.87, 0.52},
    {0.54, 0.84, 0.48},
    {0.55, 0.81, 0.44},
    {0.56, 0.78, 0.39},
    {0.57, 0.75, 0.37},
    {0.58, 0.72, 0.33},
    {0.59, 0.7, 0.31},
    {0.60, 0.68, 0.28},
}};

const std::array<std::array<double, RIPPLE_CHOICES>, SENSITIVITY_CHOICES> BANDPASS1_QBC_TABLE = {{
    {0.4507, 0.5258, 0.631},    // -8 dB
    {0.4774, 0.557, 0.6683},
    {0.5057, 0.59, 0.7079},
    {0.5356, 0.6249, 0.7499},
    {0.5674, 0.6619, 0.7943},
    {0.601, 0.7012, 0.8414},
    {0.6366, 0.7427, 0.8913},
    {0.6743, 0.7867, 0.9441},
    {0.7143, 0.8333, 1.0},      // 0 dB
    {0.7566, 0.8827, 1.0593},
    {0.8014, 0.935, 1.122},
    {0.8429, 0.9904, 1.1885},
    {0.8772, 1.0491, 1.2589},
    {0.9525, 1.1113, 1.3335},
    {1.009, 1.1771, 1.4125},
    {1.0687, 1.2469, 1.4962},
    {1.1321, 1.3207, 1.5849},   // 8 dB
}};

// Between the rows the description gives, each column is a monotone cubic
// over the row index (tests/data/box_alignment_reference.py).
const std::array<TBandpass3Alignment, 75> BANDPASS3_TABLE = {{
    {1.437, 1.129, 0.885, 8.96, 14.0},  // 0
    {1.3776, 1.1358, 0.8797, 8.2559, 13.0955},  // 1
    {1.3201, 1.1426, 0.8745, 7.575, 12.2208},  // 2
    {1.2647, 1.1494, 0.8693, 6.9227, 11.3821},  // 3
    {1.2116, 1.1562, 0.8641, 6.3044, 10.5854},  // 4
    {1.161, 1.1631, 0.859, 5.7257, 9.8369},  // 5
    {1.1133, 1.17, 0.8539, 5.1919, 9.1426},  // 6
    {1.0686, 1.177, 0.8489, 4.7085, 8.5088},  // 7
    {1.0271, 1.184, 0.8439, 4.2809, 7.9415},  // 8
    {0.9892, 1.191, 0.8389, 3.9146, 7.4469},  // 9
    {0.955, 1.198, 0.834, 3.615, 7.031},  // 10
    {0.9238, 1.2051, 0.8291, 3.3612, 6.671},  // 11
    {0.8944, 1.2122, 0.8243, 3.1279, 6.3389},  // 12
    {0.8669, 1.2193, 0.8195, 2.9139, 6.0327},  // 13
    {0.841, 1.2265, 0.8147, 2.7181, 5.7509},  // 14
    {0.8166, 1.2337, 0.81, 2.5393, 5.4916},  // 15
    {0.7936, 1.241, 0.8053, 2.3762, 5.253},  // 16
    {0.7719, 1.2482, 0.8007, 2.2277, 5.0334},  // 17
    {0.7513, 1.2555, 0.7961, 2.0927, 4.831},  // 18
    {0.7317, 1.2627, 0.7915, 1.9698, 4.6442},  // 19
    {0.713, 1.27, 0.787, 1.858, 4.471},  // 20
    {0.6951, 1.2773, 0.7825, 1.7548, 4.3092},  // 21
    {0.6781, 1.2845, 0.7781, 1.6584, 4.1573},  // 22
    {0.6618, 1.2918, 0.7737, 1.5684, 4.0147},  // 23
    {0.6462, 1.299, 0.7694, 1.4845, 3.8808},  // 24
    {0.6313, 1.3063, 0.7651, 1.4065, 3.7553},  // 25
    {0.6171, 1.3136, 0.7608, 1.3339, 3.6375},  // 26
    {0.6035, 1.3209, 0.7566, 1.2665, 3.5269},  // 27
    {0.5905, 1.3283, 0.7523, 1.2039, 3.4229},  // 28
    {0.578, 1.3356, 0.7482, 1.1459, 3.3252},  // 29
    {0.566, 1.343, 0.744, 1.092, 3.233},  // 30
    {0.5549, 1.3501, 0.74, 1.0433, 3.1488},  // 31
    {0.5449, 1.3566, 0.7363, 1.0002, 3.0738},  // 32
    {0.5357, 1.3629, 0.7327, 0.9613, 3.0057},  // 33
    {0.5271, 1.3692, 0.7292, 0.9254, 2.9423},  // 34
    {0.5186, 1.3756, 0.7257, 0.8911, 2.8812},  // 35
    {0.5099, 1.3824, 0.722, 0.8573, 2.8202},  // 36
    {0.5009, 1.3898, 0.7181, 0.8225, 2.757},  // 37
    {0.4911, 1.3981, 0.7139, 0.7856, 2.6895},  // 38
    {0.4802, 1.4074, 0.7092, 0.7452, 2.6152},  // 39
    {0.468, 1.418, 0.704, 0.7, 2.532},  // 40
    {0.452, 1.434, 0.697, 0.645, 2.428},  // 41
    {0.4379, 1.4497, 0.69, 0.6011, 2.3412},  // 42
    {0.4242, 1.4653, 0.683, 0.5592, 2.2579},  // 43
    {0.411, 1.4808, 0.6759, 0.5196, 2.1783},  // 44
    {0.3983, 1.4963, 0.6689, 0.4824, 2.1028},  // 45
    {0.3861, 1.5117, 0.6619, 0.4478, 2.0316},  // 46
    {0.3744, 1.5271, 0.655, 0.4159, 1.9649},  // 47
    {0.3633, 1.5426, 0.6482, 0.3868, 1.9031},  // 48
    {0.3529, 1.5582, 0.6415, 0.3608, 1.8464},  // 49
    {0.343, 1.574, 0.635, 0.338, 1.795},  // 50
    {0.334, 1.5892, 0.6289, 0.3182, 1.7494},  // 51
    {0.3259, 1.6034, 0.6232, 0.3007, 1.709},  // 52
    {0.3185, 1.617, 0.6179, 0.285, 1.6726},  // 53
    {0.3115, 1.6305, 0.6127, 0.2707, 1.6389},  // 54
    {0.3046, 1.6445, 0.6075, 0.2573, 1.6068},  // 55
    {0.2978, 1.6592, 0.6021, 0.2443, 1.575},  // 56
    {0.2906, 1.6753, 0.5963, 0.2311, 1.5423},  // 57
    {0.2829, 1.6931, 0.59, 0.2173, 1.5076},  // 58
    {0.2745, 1.7132, 0.5829, 0.2025, 1.4696},  // 59
    {0.265, 1.736, 0.575, 0.186, 1.427},  // 60
    {0.253, 1.77, 0.564, 0.167, 1.375},  // 61
    {0.2424, 1.8047, 0.5536, 0.1525, 1.333},  // 62
    {0.2321, 1.8396, 0.5434, 0.1388, 1.2932},  // 63
    {0.2222, 1.8747, 0.5334, 0.1261, 1.2556},  // 64
    {0.2127, 1.9101, 0.5235, 0.1142, 1.2201},  // 65
    {0.2035, 1.9458, 0.5138, 0.1032, 1.1869},  // 66
    {0.1947, 1.9819, 0.5043, 0.0932, 1.1558},  // 67
    {0.1864, 2.0184, 0.495, 0.0841, 1.1267},  // 68
    {0.1785, 2.0554, 0.4859, 0.0761, 1.0998},  // 69
    {0.171, 2.093, 0.477, 0.069, 1.075},  // 70
    {0.164, 2.1314, 0.4684, 0.0628, 1.0523},  // 71
    {0.1576, 2.1706, 0.46, 0.0573, 1.0317},  // 72
    {0.1516, 2.2106, 0.4519, 0.0527, 1.0133},  // 73
    {0.146, 2.251, 0.444, 0.049, 0.997},  // 74
}};
// clang-format on

namespace {

// A tabulated Qts typed as the driver's may land a rounding below or above
// it; lookups compare at this margin.
constexpr double QTS_MARGIN = 1e-9;

struct TDriverValues {
  double qts, vasT, fs;
};

// What the warning of a refused box design names: the values it starts from.
constexpr const char* DRIVER_NAMES = "Qts,Vas,fs";

TBoxDesign refused() {
  warnBadValues(DRIVER_NAMES);
  return TBoxDesign::refused;
}

// Qts, the total Vas of the driver's identical units and fs; none for
// values no design can use.
std::optional<TDriverValues> driverValues(const TTSDriverComponent& d) {
  if (!d.current) return std::nullopt;
  const TTSSpeaker& u = *d.current;
  const double qes = u.value(TTSSpeaker::QES), qms = u.value(TTSSpeaker::QMS);
  const TDriverValues v{1 / (1 / qes + 1 / qms),
                        std::clamp(d.nUnits, 1, TTSDriverComponent::MAX_UNITS) * u.value(TTSSpeaker::VAS),
                        u.value(TTSSpeaker::FS)};
  if (!usablePartValue(v.qts) || !usablePartValue(v.vasT) || !usablePartValue(v.fs)) return std::nullopt;
  return v;
}

const TTSDriverComponent* loudspeakerOf(TComponentGroup& g) {
  return dynamic_cast<const TTSDriverComponent*>(g.findLoudspeaker("Box load"));
}
TBoxComponent* boxOf(TComponentGroup& g, const char* name) { return dynamic_cast<TBoxComponent*>(g.findBox(name)); }
TPortComponent* portOf(TComponentGroup& g, const char* name) {
  return dynamic_cast<TPortComponent*>(g.findPort(name));
}

void recompute(TComponentBase& c) {
  TGenSettings* s = c.settings();
  c.compute(s ? s->jOmega : nullptr);
}

// Losses and filling of a box, and the volume that gives the effective
// volume v0 with that filling.
void setBox(TDesignValues& values, TBoxComponent& b, double qb, double fill, double v0) {
  values.set(b.data.Qb, qb);
  values.set(b.data.fill, fill, true);
  values.set(b.data.V, v0 / (1 + 0.2 * fill));
}

// Sizes the port for the mass, its old geometry kept with the values.
void sizePort(TDesignValues& values, TPortComponent& port, double mass) {
  for (TComp* c : {&port.data.radius, &port.data.area, &port.data.length}) values.remember(*c);
  port.sizeForMass(mass);
}

// Every position's row is the index the rounding gives, kept within the
// table; a Qts that is not a number takes the first row.
int clampedRow(double x, int rows) {
  if (!(x >= 0)) return 0;
  if (x >= rows - 1) return rows - 1;
  return int(x);
}

}  // namespace

int reflexRow(double qts, double firstQts, int rows) {
  if (rows < 1) return 0;
  return clampedRow(std::floor((qts - firstQts) * 100 + 0.5 + QTS_MARGIN), rows);
}

int abrRow(double qts) {
  const int rows = int(ABR_ALIGNMENT_TABLE.size());
  for (int i = 0; i < rows; ++i)
    if (ABR_ALIGNMENT_TABLE[std::size_t(i)].qts >= qts - QTS_MARGIN) return i;
  return rows - 1;
}

int bandpass3Row(double qts) {
  const int rows = int(BANDPASS3_TABLE.size());
  if (qts >= BANDPASS3_TABLE.front().qts - QTS_MARGIN) return 0;
  for (int i = 0; i < rows; ++i)
    if (BANDPASS3_TABLE[std::size_t(i)].qts <= qts + QTS_MARGIN) return i;
  return rows - 1;
}

THAlpha reflexAlignment(int alignment, int column, double qts) {
  if (column < 0 || column >= BOX_Q_CHOICES) return {0, 0};
  const auto c = std::size_t(column);
  switch (alignment) {
    case REFLEX_SBB4:
      return {1.0, SBB4_ALPHA_TABLE[std::size_t(reflexRow(qts, SBB4_FIRST_QTS, int(SBB4_ALPHA_TABLE.size())))][c]};
    case REFLEX_QB3:
      return QB3_TABLE[std::size_t(reflexRow(qts, QB3_FIRST_QTS, int(QB3_TABLE.size())))][c];
    case REFLEX_SC4:
      return SC4_TABLE[std::size_t(reflexRow(qts, SC4_FIRST_QTS, int(SC4_TABLE.size())))][c];
    default:
      return {0, 0};
  }
}

TAlignmentChoices alignmentChoices(int wizardType) {
  TAlignmentChoices c;
  switch (wizardType) {
    case 7:
      c.a.label = "Alignment";
      for (const TClosedBoxQ& q : CLOSED_BOX_Q_TABLE) c.a.items.emplace_back(q.caption);
      c.a.first = 2;
      break;
    case 8:
      c.a = {"Alignment", {"SBB4 / BB4", "QB3 / SQB3", "SC4 / C4"}, 0};
      c.b = {"Box Q factor", {"Q=3", "Q=7", "Q=15"}, 0};
      break;
    case 10:
      c.a = {"Passband ripple", {"0.0dB", "0.35dB", "1.25dB"}, 0};
      c.b.label = "Sensitivity";
      for (int db = -8; db <= 8; ++db) c.b.items.push_back(cformat("%ddB", db));
      c.b.first = 8;
      break;
    default:
      break;
  }
  return c;
}

double requiredAcousticMass(double v0, double fb) {
  const double w = TWO_PI * fb;
  return 1 / (w * w * v0 / 140000);
}

double portLengthForMass(const TPortComponent& port, double mass) { return port.lengthForMass(mass); }

void sizePort(TPortComponent& port, double mass) { port.sizeForMass(mass); }

TBoxDesign designClosedBox(TComponentGroup& g, int alignment) {
  if (alignment < 0 || alignment >= int(CLOSED_BOX_Q_TABLE.size())) return TBoxDesign::unchanged;
  const TTSDriverComponent* unit = loudspeakerOf(g);
  TBoxComponent* box = boxOf(g, "Box");
  if (!box || !unit) return TBoxDesign::unchanged;
  const auto d = driverValues(*unit);
  if (!d) return refused();
  const double qtc = CLOSED_BOX_Q_TABLE[std::size_t(alignment)].qtc;
  if (d->qts * 1.01 >= qtc) {
    messageBox("Driver Qts too high for selected alignment", "", MB_OK | MB_ICONWARNING);
    return TBoxDesign::unchanged;
  }
  const double ratio = qtc / d->qts;
  TDesignValues values;
  setBox(values, *box, 15, 0, d->vasT / (ratio * ratio - 1));
  if (!values.keep(DRIVER_NAMES)) return TBoxDesign::refused;
  recompute(*box);
  return TBoxDesign::changed;
}

TBoxDesign designBassReflex(TComponentGroup& g, int alignment, int boxQ) {
  static constexpr double QB[BOX_Q_CHOICES] = {3, 7, 15};
  static constexpr double FILL[BOX_Q_CHOICES] = {0.7, 0.3, 0};
  if (alignment < REFLEX_SBB4 || alignment > REFLEX_SC4 || boxQ < 0 || boxQ >= BOX_Q_CHOICES)
    return TBoxDesign::unchanged;
  const TTSDriverComponent* unit = loudspeakerOf(g);
  TBoxComponent* box = boxOf(g, "Box");
  TPortComponent* port = portOf(g, "Port");
  if (!box || !port || !unit) return TBoxDesign::unchanged;
  const auto d = driverValues(*unit);
  if (!d) return refused();
  const THAlpha a = reflexAlignment(alignment, boxQ, d->qts);
  const double v0 = d->vasT / a.alpha;
  TDesignValues values;
  setBox(values, *box, QB[boxQ], FILL[boxQ], v0);
  sizePort(values, *port, requiredAcousticMass(v0, a.h * d->fs));
  if (!values.keep(DRIVER_NAMES)) return TBoxDesign::refused;
  recompute(*box);
  recompute(*port);
  return TBoxDesign::changed;
}

TBoxDesign designPassiveRadiatorBox(TComponentGroup& g) {
  const TTSDriverComponent* unit = loudspeakerOf(g);
  TBoxComponent* box = boxOf(g, "Box");
  auto* abr = dynamic_cast<TABRComponent*>(g.findABR("ABR"));
  if (!box || !abr || !unit) return TBoxDesign::unchanged;
  const auto d = driverValues(*unit);
  if (!d) return refused();
  const TABRAlignment& row = ABR_ALIGNMENT_TABLE[std::size_t(abrRow(d->qts))];
  const double v0 = d->vasT / row.alpha;
  TDesignValues values;
  values.set(box->data.Qb, 7);
  values.set(box->data.fill, 0.3);
  values.set(box->data.V, v0 / 1.06);

  TABRComponent::TCData& p = abr->data;
  const double vap = d->vasT, sd = p.Sd.val, n = abr->units();
  const double w = TWO_PI * row.h * d->fs;
  // The moving mass that tunes the radiators' suspension in series with the
  // box to fb, each of the n radiators seeing the box's stiffness.
  const double m = 142000 * sd * sd * (1 / vap + n / v0) / (w * w);
  const double r = std::sqrt(sd / PI);
  values.set(p.Vap, vap);
  values.set(p.Mmp, m - 3.15 * r * r * r);
  values.set(p.Qmp, 10);
  values.set(p.Cmp, vap / (140000 * sd * sd));
  values.set(p.fp, 1 / (TWO_PI * std::sqrt(m * p.Cmp.val)));
  values.set(p.Rmp, TWO_PI * p.fp.val * m / p.Qmp.val);
  if (!values.keep(DRIVER_NAMES)) return TBoxDesign::refused;
  recompute(*box);
  recompute(*abr);
  return TBoxDesign::changed;
}

TBoxDesign designBandpass1(TComponentGroup& g, int ripple, int sensitivity) {
  static constexpr double Q[RIPPLE_CHOICES] = {0.7, 0.6, 0.5};
  if (ripple < 0 || ripple >= RIPPLE_CHOICES || sensitivity < 0 || sensitivity >= SENSITIVITY_CHOICES)
    return TBoxDesign::unchanged;
  const TTSDriverComponent* unit = loudspeakerOf(g);
  TBoxComponent* rear = boxOf(g, "Rear box");
  TBoxComponent* front = boxOf(g, "Front box");
  TPortComponent* port = portOf(g, "Port");
  if (!rear || !front || !port || !unit) return TBoxDesign::unchanged;
  const auto d = driverValues(*unit);
  if (!d) return refused();
  const double qbc = BANDPASS1_QBC_TABLE[std::size_t(sensitivity)][std::size_t(ripple)];
  if (d->qts * 1.01 >= qbc) return TBoxDesign::unchanged;
  const double ratio = qbc / d->qts, q = Q[ripple];
  const double vFront = (2 * q * d->qts) * (2 * q * d->qts) * d->vasT;
  TDesignValues values;
  setBox(values, *rear, 30, 0, d->vasT / (ratio * ratio - 1));
  setBox(values, *front, 30, 0, vFront);
  sizePort(values, *port, requiredAcousticMass(vFront, qbc * d->fs / d->qts));
  if (!values.keep(DRIVER_NAMES)) return TBoxDesign::refused;
  recompute(*rear);
  recompute(*front);
  recompute(*port);
  return TBoxDesign::changed;
}

TBoxDesign designBandpass3(TComponentGroup& g) {
  const TTSDriverComponent* unit = loudspeakerOf(g);
  TBoxComponent* rear = boxOf(g, "Rear box");
  TBoxComponent* front = boxOf(g, "Front box");
  TPortComponent* rearPort = portOf(g, "Rear port");
  TPortComponent* frontPort = portOf(g, "Front port");
  if (!rear || !front || !rearPort || !frontPort || !unit) return TBoxDesign::unchanged;
  const auto d = driverValues(*unit);
  if (!d) return refused();
  const TBandpass3Alignment& row = BANDPASS3_TABLE[std::size_t(bandpass3Row(d->qts))];
  const double vFront = row.vF * d->vasT, vRear = row.vR * d->vasT;
  TDesignValues values;
  setBox(values, *front, 30, 0, vFront);
  setBox(values, *rear, 30, 0, vRear);
  sizePort(values, *frontPort, requiredAcousticMass(vFront, row.hF * d->fs));
  sizePort(values, *rearPort, requiredAcousticMass(vRear, row.hR * d->fs));
  if (!values.keep(DRIVER_NAMES)) return TBoxDesign::refused;
  recompute(*rear);
  recompute(*front);
  recompute(*rearPort);
  recompute(*frontPort);
  return TBoxDesign::changed;
}

}  // namespace trevum
