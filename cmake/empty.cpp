// Placeholder translation unit for a module that has no sources yet.
namespace morvaskel_empty_module {}
