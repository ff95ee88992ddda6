// engine::ScriptEngine: the script-engine hooks the counting code consults; nothing installs an engine.
#pragma once

namespace engine {

class Ref;

// Kind of the installed script engine, as answered by ScriptEngine::getScriptType.
enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua = 1, kScriptTypeJavascript = 2 };

// Kind of a ScriptEvent record.
enum ScriptEventType { kNodeEvent = 0, kCommonEvent = 9, kScriptActionEvent = 12 };

// Node event record data: the node and a pointer to its action code.
struct BasicScriptData {
    void* nativeObject;
    void* value;
    BasicScriptData(void* object, void* data = nullptr) : nativeObject(object), value(data) {}
};

// Action event record data: the action, the event type and a data pointer.
struct ActionObjectScriptData {
    void* nativeObject;
    int* eventType;
    void* param;
    ActionObjectScriptData(void* object, int* type, void* data) : nativeObject(object), eventType(type), param(data) {}
};

// Common event record data: the script handler, the event's name and the object it happened to.
struct CommonScriptData {
    int handler;
    const char* eventName;
    Ref* eventSource;
    CommonScriptData(int scriptHandler, const char* name, Ref* source)
        : handler(scriptHandler), eventName(name), eventSource(source)
    {
    }
};

// An event record handed to ScriptEngine::sendEvent.
struct ScriptEvent {
    ScriptEventType type;
    void* data;
    ScriptEvent(ScriptEventType eventType, void* eventData) : type(eventType), data(eventData) {}
};

// The interface a script engine would implement, in the Part's slot order.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Kind of engine (ScriptType); 2 asks for the last-release notice and counterpart removal.
    virtual int getScriptType() { return kScriptTypeNone; }
    // Drops the script counterpart of a native object.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Handles an event record; non-zero means handled.
    virtual int sendEvent(ScriptEvent* event) = 0;
    // Resets the called-from-script flag.
    virtual void setCalledFromScript(bool called) = 0;
    // Whether the current call came from script.
    virtual bool isCalledFromScript() = 0;
    // Last-release notice: the object's count is about to reach zero.
    virtual void handleLastRelease(Ref* object) = 0;
};

// Lazily allocated holder of the (never installed) script engine.
class ScriptEngineManager {
public:
    // Creates the holder (null engine) on first call.
    static ScriptEngineManager* getInstance();
    // Deletes the installed engine (if any) and the holder.
    static void destroyInstance();

    ScriptEngine* getScriptEngine() const { return _scriptEngine; }
    // Installs an engine, deleting the previous one; the holder owns it. Nothing in the system calls this.
    void setScriptEngine(ScriptEngine* engine);
    // Removes the installed engine without installing another.
    void removeScriptEngine();

    // The installed engine, or null; never allocates the holder (safe after destroyInstance).
    static ScriptEngine* installedEngine();

    // Node event (kind 0: node and a pointer to the action code); true when the engine answered non-zero.
    // Callers guarantee an engine is installed (their scriptType is 1 or 2, which nothing here sets).
    static bool sendNodeEvent(Ref* node, int action);
    // As sendNodeEvent, but returns false without sending when the call came from script.
    static bool sendNodeEventUnlessFromScript(Ref* node, int action);
    // As sendNodeEvent, but when the call came from script resets the flag and returns false.
    static bool sendNodeEventResettingScriptFlag(Ref* node, int action);
    // Common event (kind 9: handler, name, source); false without an installed engine.
    static bool sendCommonEvent(int handler, const char* name, Ref* source);
    // Action event (kind 12: action, event type, data); true when the engine answered non-zero.
    static bool sendActionEvent(Ref* action, int eventType, void* param);

    ~ScriptEngineManager();

private:
    ScriptEngineManager() = default;

    ScriptEngine* _scriptEngine = nullptr;
};

} // namespace engine
