// Names for the node types and field numbers the library uses.
#pragma once

namespace vxpw {

// Node types: the numbers nodes answer to GetType (the host's eQuantityType).
namespace NodeType {
constexpr int Root = 1;
constexpr int ProjectItem = 2;
constexpr int Bill = 3;
// An item that keeps a list of dependent nodes (GetChildList); also the norm item.
constexpr int Ration = 4;
constexpr int Wastage = 5;
constexpr int MainMaterial = 6;
constexpr int Labour = 7;
constexpr int Material = 8;
constexpr int Machine = 9;
constexpr int OtherCost = 10;
constexpr int Composite = 11;
constexpr int Equipment = 13;
constexpr int Scheme = 512;
constexpr int SchemeWastageProxy = 513;
constexpr int SchemeItem = 514;
constexpr int OtherSchemes = 515;
constexpr int WastageProxy = 516;
constexpr int BillProxy = 517;
constexpr int SubProject = 770;
}  // namespace NodeType

// Field numbers (the host's eQuantityFieldType); their key texts come from FieldKey.
namespace FieldNo {
constexpr int Mark = 2;
// The same field is a node's name where the mark is not meant.
constexpr int Name = 2;
constexpr int Code = 3;
constexpr int Unit = 5;
constexpr int Amount = 6;
constexpr int Formula = 7;
constexpr int Content = 8;
constexpr int UnitWeight = 32;
constexpr int OfferType = 34;
constexpr int LossRate = 35;
constexpr int TransportClass = 39;
constexpr int Cost = 41;
constexpr int SplitFlag = 48;
constexpr int SettleFlag = 56;
constexpr int PrjContentList = 59;
constexpr int PrjContent = 60;
constexpr int FullCode = 63;
constexpr int MultiFormula = 64;
constexpr int Feature = 68;
constexpr int LineType = 78;
constexpr int SpeRatio = 85;
constexpr int PackingCoefficient = 86;
constexpr int BudgetPrice = 89;
constexpr int MarketPrice = 90;
constexpr int FixedUnitPrice = 97;
// "1" on an other-schemes child that is to be removed.
constexpr int DeleteFlag = 119;
constexpr int StandardAdjust = 112;
constexpr int BillStatus = 124;
constexpr int SubmittedMarketPrice = 125;
constexpr int SubmittedBudgetPrice = 126;
constexpr int ApprovedMarketPrice = 127;
constexpr int ApprovedBudgetPrice = 128;
constexpr int Relation = 131;
constexpr int TaxCoefficient = 132;
constexpr int RationCoefficient = 133;
constexpr int SettleMarketPrice = 307;
constexpr int SettleBudgetPrice = 308;
}  // namespace FieldNo

}  // namespace vxpw
