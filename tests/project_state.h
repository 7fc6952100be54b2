// The whole state of the model's projects, place by place, for comparing a project before and
// after a series of commands: where each node stands, its fields, its dependent list and the
// batch values. Built without recursion, so that very deep trees can be compared too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

// Place -> what is there. A place is a node id, a tab and what of the node:
//   "@"                    parent id, index, type, kind, and "detached" for a node out of the tree
//   "[<i>]"                "ref <id>": a reference entry (listed here, its parent is another)
//   ".<key>"               a field: value text "#" kind
//   "list"                 the dependent list: ids, comma-separated (absent when there is none)
//   "batch <sub> <key>"    a batch value of the bill: value text "#" kind
using ProjectState = std::map<std::string, std::string>;

// Every project of the host model: item, scheme and batch trees and batch values; with outOfTree
// also the project's nodes out of its trees (parent "(out)"), as a deleted node is.
ProjectState StateOfAll(bool outOfTree = false);

// A digest of StateOfAll(outOfTree) without building it: equal states have equal digests, and
// Digest(StateOfAll(o)) == DigestOfAll(o). For checking many large states quickly, a difference
// then looked at in the states themselves.
std::uint64_t DigestOfAll(bool outOfTree = false);
std::uint64_t Digest(const ProjectState& state);
std::uint64_t DigestOfPlace(const std::string& place, const std::string& value);

// One place whose content differs; "(none)" where a state has nothing there.
struct Difference {
    std::string place;
    std::string expected;
    std::string actual;
};

std::vector<Difference> Differences(const ProjectState& expected, const ProjectState& actual);

// The state without the nodes out of the tree that the earlier state does not know: nodes made
// after it, which undo takes out of the tree and leaves there.
ProjectState WithoutNewOutOfTree(ProjectState state, const ProjectState& earlier);

// The node of a place, and what of it ("W3" and ".含量").
std::string NodeOfPlace(const std::string& place);
std::string WhatOfPlace(const std::string& place);

// A readable list of differences, the first few of them.
std::string Describe(const std::vector<Difference>& differences, size_t most = 8);

}  // namespace vxtest
