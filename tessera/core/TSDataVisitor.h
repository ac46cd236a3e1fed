#ifndef TESSERA_BASE_TSDATAVISITOR_H
#define TESSERA_BASE_TSDATAVISITOR_H

#include <string>

namespace tessera {

class TSObject;
class TSBool;
class TSInteger;
class FloatBox;
class TSDouble;
class TSString;
class TSArray;
class TSDictionary;
class TSSet;

/** Double dispatch over the container and value classes. */
class TSDataVisitor {
public:
    virtual ~TSDataVisitor() = default;

    /** Any object without an overload of its own. */
    virtual void visitObject(const TSObject* object) = 0;

    // Unless a visitor overrides them, the typed visits fall back to visitObject.
    virtual void visit(const TSBool* value);
    virtual void visit(const TSInteger* value);
    virtual void visit(const FloatBox* value);
    virtual void visit(const TSDouble* value);
    virtual void visit(const TSString* value);
    virtual void visit(const TSArray* value);
    virtual void visit(const TSDictionary* value);
    virtual void visit(const TSSet* value);
};

/** Renders a tree of values as indented text (tabs, one member a line). */
class TSPrettyPrinter : public TSDataVisitor {
public:
    explicit TSPrettyPrinter(int indentLevel = 0);

    void visitObject(const TSObject* object) override;
    void visit(const TSBool* value) override;
    void visit(const TSInteger* value) override;
    void visit(const FloatBox* value) override;
    void visit(const TSDouble* value) override;
    void visit(const TSString* value) override;
    void visit(const TSArray* value) override;
    void visit(const TSDictionary* value) override;
    void visit(const TSSet* value) override;

    virtual void clear();
    virtual std::string getResult();

    void setIndentLevel(int indentLevel);

private:
    int m_indentLevel;
    std::string m_indentStr;
    std::string m_result;
};

} // namespace tessera

#endif
